#!/usr/bin/env bash
# Sourced by scripts/check-package.sh: reads this machine's apt sources.
#
# debian_mirror [FILE...]
#   Prints the address of the first active Debian archive among the apt
#   source files (default: /etc/apt/sources.list, then the files of
#   /etc/apt/sources.list.d in apt's order), and nothing when there is none.
#   One-line files (*.list) and deb822 files (*.sources) are both read. A
#   source counts when it is active (not commented out, not "Enabled: no"),
#   of type deb (not deb-src), has the component main and a suite that is
#   not a security suite, and is reached over http, https or ftp: the
#   archive that debootstrap needs, not the security archive or a vendor's.

debian_mirror() {
  local files=("$@") file found
  if ((${#files[@]} == 0)); then
    files=(/etc/apt/sources.list)
    local listed
    listed=$(shopt -s nullglob
      printf '%s\n' /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources | sort)
    [ -n "$listed" ] && mapfile -t -O 1 files <<<"$listed"
  fi
  for file in "${files[@]}"; do
    [ -f "$file" ] && [ -r "$file" ] || continue
    case $file in
      *.sources) found=$(_debian_mirror_deb822 <"$file") ;;
      *) found=$(_debian_mirror_one_line <"$file") ;;
    esac
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
  done
}

# deb [options] URI SUITE COMPONENT...
_debian_mirror_one_line() {
  awk '
    { sub(/#.*/, "") }
    $1 != "deb" { next }
    {
      i = 2
      if ($i ~ /^\[/) {
        while ($i !~ /\]$/ && i < NF) i++
        i++
      }
      uri = $i
      suite = $(i + 1)
      main = 0
      for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
      if (main && suite !~ /-security$/ && uri !~ /security/ && uri ~ /^(https?|ftp):\/\//) {
        print uri
        exit
      }
    }'
}

# Stanzas of "Field: value" lines, separated by blank lines; field names in
# any case; a value may go on over lines that start with a blank.
_debian_mirror_deb822() {
  awk '
    function flush(   n, k, s, u, ok) {
      if (tolower(f["enabled"]) !~ /^[ \t]*no[ \t]*$/ &&
          (" " f["types"] " ") ~ /[ \t]deb[ \t]/ && (" " f["components"] " ") ~ /[ \t]main[ \t]/) {
        n = split(f["suites"], s)
        for (k = 1; k <= n; k++) if (s[k] !~ /-security$/) ok = 1
        split(f["uris"], u)
        if (ok && u[1] !~ /security/ && u[1] ~ /^(https?|ftp):\/\//) {
          print u[1]
          done = 1
          exit
        }
      }
      delete f
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { f[field] = f[field] " " $0; next }
    {
      colon = index($0, ":")
      if (colon == 0) next
      field = tolower(substr($0, 1, colon - 1))
      f[field] = substr($0, colon + 1)
    }
    END { if (!done) flush() }'
}
