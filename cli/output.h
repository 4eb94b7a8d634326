// The tool's standard streams: output whose every failed write ends the run,
// messages on standard error under the command's name, and input text made
// safe to show.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace tessarion::cli {

// Puts /dev/null in place of a closed standard descriptor, opened so that
// using it fails (a closed standard output stays unwritable, a closed
// standard input unreadable), and routes std::cout through CheckedOutput.
// Without this, the first file the tool opens would take the closed number
// and receive the output. Call once, first thing.
void SetUpStandardStreams();

// "tessarion-cli" or "tessarion-cli COMMAND": the name messages start with.
void SetCommandName(std::string_view command);

// Standard error, after the status line (if one shows) is cleared, with the
// command's name and ": " written.
std::ostream& Error();

// Writes what std::cout holds. A failed write (full disk, closed descriptor,
// broken pipe with SIGPIPE ignored) ends the process at once with a message
// and status 1, whatever thread is running. After an interrupt, a write
// blocked for a second without taking a byte ends the run with the
// interrupt's status, after the note (SetInterruptNote); what is finished
// is printed as long as the reader takes it.
void FlushOutput();

// A batch or solve cut short: what is finished is out, then "aborted" on
// standard error in place of the status line.
void SayAborted();

// The line that an interrupt which ends the run during a write of standard
// output writes on standard error first ("aborted" for the commands whose
// work it cuts short); none by default.
void SetInterruptNote(const char* line);

// For the interrupt handler (async-signal-safe): when standard output is a
// pipe, a terminal or a socket, whose writes may wait for a reader for ever,
// from now on a write that waits is interrupted every second, and one that
// has taken nothing by then ends the run (see FlushOutput).
void WatchBlockedOutput();

// Ends the process now with `status`, after flushing standard output. Other
// threads may still be running (a search, a table build): nothing is torn
// down.
[[noreturn]] void ExitNow(int status);

// The text with control characters (C0, DEL, C1) and bytes that are not
// UTF-8 written as \xNN, so that echoing input cannot drive the terminal.
std::string Printable(std::string_view text);

// A JSON string literal, quotes included, of Printable(text).
std::string JsonString(std::string_view text);

}  // namespace tessarion::cli
