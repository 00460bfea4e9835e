#include "frame/AdminPasswordUnit.h"

#include <sodium.h>

#include <stdexcept>

#include "frame/TextUnit.h"
#include "platform/CodePage.h"

namespace {

constexpr std::string_view HashPrefix = crypto_pwhash_argon2id_STRPREFIX;

// sodium_init is safe to call from several threads; doing it once here keeps it off the hot path.
void InitSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("Unable to initialise libsodium");
}

}  // namespace

std::string TrimPassword(std::string_view typed) { return TrimText(typed); }

bool IsHashedPassword(std::string_view stored) {
  if (!stored.starts_with(HashPrefix) || stored.size() >= crypto_pwhash_argon2id_STRBYTES ||
      stored.find('\0') != std::string_view::npos)
    return false;
  InitSodium();
  // needs_rehash decodes the whole string (parameters, salt, hash) and gives -1 when it is
  // not a well-formed Argon2id hash string.
  const std::string text(stored);
  return crypto_pwhash_argon2id_str_needs_rehash(text.c_str(),
                                                 crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) != -1;
}

std::string MakeStoredPassword(std::string_view plain) {
  InitSodium();
  char hashed[crypto_pwhash_argon2id_STRBYTES];
  if (crypto_pwhash_argon2id_str(hashed, plain.data(), plain.size(),
                                 crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Unable to hash the administrator password");
  return hashed;
}

bool VerifyPassword(std::string_view typed, std::string_view stored) {
  if (!IsHashedPassword(stored)) return typed == stored;
  const std::string text(stored);
  return crypto_pwhash_argon2id_str_verify(text.c_str(), typed.data(), typed.size()) == 0;
}

const std::string& DefaultAdminPassword() {
  static const std::string password = Utf8ToAnsi(std::string_view(ZRD_DEFAULT_ADMIN_PASSWORD));
  return password;
}
