/*
 * Wraps OpenSSL hashing and random bytes for the account steps. One helper hashes a list of parts,
 * and both the file identifier and the password digest go through it; an OpenSSL failure there or
 * in the random source throws std::runtime_error, so no caller goes on with a partial result.
 */
#include "frontend/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace frontend {
namespace {

struct contextFree {
  void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using context = std::unique_ptr<EVP_MD_CTX, contextFree>;

// The digest of `parts`, one after the other, into `out` (of the digest's size).
void digest(const EVP_MD* md, std::initializer_list<std::string_view> parts, unsigned char* out) {
  const context ctx(EVP_MD_CTX_new());
  if (ctx == nullptr || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
    throw std::runtime_error("digest unavailable");
  }
  // No separator goes between parts, so the result equals hashing them joined: "ab", "c" gives the
  // same digest as "a", "bc".
  for (const std::string_view part : parts) {
    if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) {
      throw std::runtime_error("digest failed");
    }
  }
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1) throw std::runtime_error("digest failed");
}

void randomBytes(unsigned char* out, std::size_t n) {
  if (n == 0) return;
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
}

}  // namespace

std::string FileIdentifier(std::string_view accountID) {
  std::array<unsigned char, 16> md5{};
  digest(EVP_md5(), {accountID}, md5.data());
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (const unsigned char b : md5) {
    // High half first: 0xa7 gives 'a' then '7'.
    out += hex[b >> 4];
    out += hex[b & 0x0f];
  }
  return out;
}

std::string Salt(std::size_t length) {
  std::string salt(length, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(salt.data());
  randomBytes(bytes, length);
  for (std::size_t i = 0; i < length; ++i) {
    for (;;) {
      // Clearing bit 7 and setting bit 5 leaves 64 equally likely values, of which space and DEL
      // are drawn again, keeping the other 62 equally likely. For example 0x41 becomes 0x61, 'a',
      // while 0x80 becomes 0x20 and is redrawn.
      bytes[i] = static_cast<unsigned char>((bytes[i] & 0x7f) | 0x20);
      if (bytes[i] != 0x20 && bytes[i] != 0x7f) break;
      randomBytes(bytes + i, 1);
    }
  }
  return salt;
}

PasswordDigest DigestOf(std::string_view salt, std::string_view password) {
  PasswordDigest out{};
  digest(EVP_sha512(), {salt, password}, out.data());
  return out;
}

std::string Base64URL(const PasswordDigest& digest) {
  // 64 bytes make 88 characters with padding, and the encoder writes a final NUL.
  std::array<unsigned char, 4 * ((std::tuple_size_v<PasswordDigest> + 2) / 3) + 1> text{};
  // The returned length leaves out the NUL: 88, ending in "==" because 64 bytes are 21 groups of
  // three and one byte over.
  const int n = EVP_EncodeBlock(text.data(), digest.data(), static_cast<int>(digest.size()));
  std::string out(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(n));
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

bool SameDigest(const PasswordDigest& a, const PasswordDigest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The length test must come first, or CRYPTO_memcmp would read past the end of a shorter `b`.
bool SameText(std::string_view a, std::string_view b) {
  // The lengths of digests are public; only their contents are compared in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void Zero(std::string& bytes) {
  // A short line assigned over a longer one leaves the old tail beyond size(), hence the capacity.
  if (bytes.capacity() > 0) OPENSSL_cleanse(bytes.data(), bytes.capacity());
  bytes.clear();
}

void Zero(PasswordDigest& digest) {
  OPENSSL_cleanse(digest.data(), digest.size());
}

}  // namespace frontend
