// The WebAssembly build of the engine has one vector unit: the plain XXH3
// calls of xxhash.h, which this header, standing in for xxHash's choice
// among the x86 vector units, leaves as they are.
#pragma once
