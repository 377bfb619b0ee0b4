#pragma once
// The account digests: the file identifier that names a player file, the salt, and the
// salted password digest, over OpenSSL's EVP interface and its random source.
//
// Secrets: the password is hashed straight from the caller's bytes, salt first and password
// after, so no copy of the two together ever exists; what the digest context held is wiped
// when it goes. Callers wipe their own copies with Zero.
//
// Thread-safety: every function is pure or uses OpenSSL's thread-safe random source.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace frontend {

// The SHA-512 digest of a salt and a password.
using PasswordDigest = std::array<unsigned char, 64>;

// The name of an account's player file: the MD5 digest of the identifier's bytes as typed,
// as 32 lower-case hexadecimal digits.
std::string FileIdentifier(std::string_view accountID);

// `length` salt characters from the cryptographic random source: each a printable
// character other than space with bit 5 set, so never 0x40 to 0x5F.
std::string Salt(std::size_t length);

// SHA-512 of `salt` immediately followed by `password`.
PasswordDigest DigestOf(std::string_view salt, std::string_view password);

// The digest in the URL-safe base64 alphabet with the trailing = signs: 88 characters.
std::string Base64URL(const PasswordDigest& digest);

// Whether the two are equal, in a time that does not depend on where they differ.
bool SameDigest(const PasswordDigest& a, const PasswordDigest& b);
bool SameText(std::string_view a, std::string_view b);

// Overwrites every byte of `bytes` (its whole capacity, not just its size) with zeros in a
// way the compiler may not leave out.
void Zero(std::string& bytes);
void Zero(PasswordDigest& digest);

}  // namespace frontend
