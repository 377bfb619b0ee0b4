#pragma once
// The cleaning of one input line, before it reaches the front end.

#include <cstddef>
#include <span>

namespace comms {

// Cleans one input line in place and answers its new length: printable ASCII and every other
// valid character stays; control bytes, C1 controls and bytes that are not UTF-8 go;
// backspace and delete remove the character before them (with its combining marks). Every
// byte consumed is overwritten with zero where it was, and so is everything past the result.
std::size_t clean(std::span<char> line);

// Overwrites `n` bytes at `bytes` with zeros in a way the compiler keeps: they may have held a
// password.
void Wipe(char* bytes, std::size_t n);

}  // namespace comms
