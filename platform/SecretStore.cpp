#include "platform/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <libsecret/secret.h>
#include <sodium.h>

namespace kestrel {

namespace {

// Keyring items of the program: one per settings file and value name.
const SecretSchema kPasswordSchema = {"com.vantreco.Kestrel.Password",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"settings-file", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"value-name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};

// Without a session bus, the bus library would try to launch one (on X); asking nothing then is
// the same answer, at once.
bool SessionBusPresent() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string TakeError(GError* error) {
    std::string text =
        error != nullptr && error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

class CFd {
  public:
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// The folder exists, is ours, is no link, and only we may enter it.
bool EnsurePrivateFolder(const std::string& folder, std::string& error) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrnoText("cannot create " + folder);
        return false;
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        error = ErrnoText("cannot read " + folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = folder + " is not a folder of this user";
        return false;
    }
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        error = ErrnoText("cannot make " + folder + " private");
        return false;
    }
    return true;
}

bool ReadAll(int fd, unsigned char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* from, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, from + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The key in the file, which must be a regular file of ours that only we can read.
std::optional<std::string> ReadKeyFile(const std::string& path, std::string& error) {
    const CFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = ErrnoText("cannot open " + path);
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != crypto_secretbox_KEYBYTES) {
        error = path + " is not a private key file of this user";
        return std::nullopt;
    }
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    if (!ReadAll(fd.Get(), reinterpret_cast<unsigned char*>(key.data()), key.size())) {
        error = ErrnoText("cannot read " + path);
        return std::nullopt;
    }
    return key;
}

// Writes a new random key beside the file and links it into place, so a reader never sees half
// a key and two programs starting at once end up with the same one.
bool CreateKeyFile(const std::string& path, std::string& error) {
    std::string temporary = path + ".XXXXXX";
    const CFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        error = ErrnoText("cannot create a key file beside " + path);
        return false;
    }
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    const bool written = fchmod(fd.Get(), 0600) == 0 &&
                         WriteAll(fd.Get(), key.data(), key.size()) && fsync(fd.Get()) == 0;
    sodium_memzero(key.data(), key.size());
    const bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    if (!linked) {
        error = ErrnoText("cannot write " + path);
    }
    unlink(temporary.c_str());
    return linked;
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

CKeyringSecretStore::CKeyringSecretStore(std::string settingsFile, std::string valueName)
    : m_strSettingsFile(std::move(settingsFile)), m_strValueName(std::move(valueName)) {}

bool CKeyringSecretStore::Owns(std::string_view value) const {
    return value == kMarker;
}

std::optional<std::string> CKeyringSecretStore::Seal(std::string_view secret, std::string& error) {
    if (!SessionBusPresent()) {
        error = "no session bus";
        return std::nullopt;
    }
    const std::string text(secret);
    GError* failure = nullptr;
    const gboolean stored = secret_password_store_sync(
        &kPasswordSchema, SECRET_COLLECTION_DEFAULT, "Kestrel console password", text.c_str(),
        nullptr, &failure, "settings-file", m_strSettingsFile.c_str(), "value-name",
        m_strValueName.c_str(), nullptr);
    if (stored == FALSE) {
        error = "keyring: " + TakeError(failure);
        return std::nullopt;
    }
    return std::string(kMarker);
}

std::optional<std::string> CKeyringSecretStore::Open(std::string_view /*value*/,
                                                     std::string& error) {
    if (!SessionBusPresent()) {
        error = "no session bus for the keyring";
        return std::nullopt;
    }
    GError* failure = nullptr;
    gchar* found = secret_password_lookup_sync(&kPasswordSchema, nullptr, &failure, "settings-file",
                                               m_strSettingsFile.c_str(), "value-name",
                                               m_strValueName.c_str(), nullptr);
    if (found == nullptr) {
        error = failure != nullptr ? "keyring: " + TakeError(failure)
                                   : "the keyring holds no such item";
        return std::nullopt;
    }
    std::string secret(found);
    secret_password_free(found);
    return secret;
}

void CKeyringSecretStore::Forget() {
    if (!SessionBusPresent()) {
        return;
    }
    GError* failure = nullptr;
    secret_password_clear_sync(&kPasswordSchema, nullptr, &failure, "settings-file",
                               m_strSettingsFile.c_str(), "value-name", m_strValueName.c_str(),
                               nullptr);
    g_clear_error(&failure);
}

CSodiumSecretStore::CSodiumSecretStore(std::string keyFolder)
    : m_strKeyFolder(std::move(keyFolder)) {}

bool CSodiumSecretStore::Owns(std::string_view value) const {
    return value.starts_with(kMarker);
}

std::optional<std::string> CSodiumSecretStore::LoadKey(bool create, std::string& error) const {
    if (!SodiumReady()) {
        error = "libsodium did not start";
        return std::nullopt;
    }
    if (!m_strKeyFolder.starts_with('/')) {
        error = "there is no per-user folder for the key";
        return std::nullopt;
    }
    if (!EnsurePrivateFolder(m_strKeyFolder, error)) {
        return std::nullopt;
    }
    const std::string path = m_strKeyFolder + "/" + kKeyFileName;
    struct stat info {};
    if (create && lstat(path.c_str(), &info) != 0 && errno == ENOENT &&
        !CreateKeyFile(path, error)) {
        return std::nullopt;
    }
    return ReadKeyFile(path, error);
}

std::optional<std::string> CSodiumSecretStore::Seal(std::string_view secret, std::string& error) {
    std::optional<std::string> key = LoadKey(true, error);
    if (!key) {
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          sealed.data(), reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return std::string(kMarker) + text;
}

std::optional<std::string> CSodiumSecretStore::Open(std::string_view value, std::string& error) {
    const std::string_view text = value.substr(kMarker.size());
    std::vector<unsigned char> sealed(text.size());
    std::size_t length = 0;
    if (!SodiumReady() || text.empty() ||
        sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        error = "the sealed value is damaged";
        return std::nullopt;
    }
    std::optional<std::string> key = LoadKey(false, error);
    if (!key) {
        return std::nullopt;
    }
    const std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
    std::string secret(cipherLength - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(secret.data()),
        sealed.data() + crypto_secretbox_NONCEBYTES, cipherLength, sealed.data(),
        reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    if (opened != 0) {
        error =
            "the sealed value does not open with this user's key (damaged, or sealed with another "
            "key)";
        return std::nullopt;
    }
    return secret;
}

CPasswordVault::CPasswordVault(std::unique_ptr<ISecretStore> keyring,
                               std::unique_ptr<ISecretStore> keyFile)
    : m_pKeyring(std::move(keyring)), m_pKeyFile(std::move(keyFile)) {}

IPasswordStore::Reading CPasswordVault::Read(std::string_view value) {
    Reading reading;
    if (value.empty()) {
        return reading;
    }
    ISecretStore* store = nullptr;
    for (ISecretStore* candidate : {m_pKeyring.get(), m_pKeyFile.get()}) {
        if (candidate != nullptr && candidate->Owns(value)) {
            store = candidate;
        }
    }
    if (store == nullptr) {
        reading.password = value;
        reading.found = Found::kPlain;
        return reading;
    }
    std::optional<std::string> secret = store->Open(value, reading.error);
    if (secret) {
        reading.password = std::move(*secret);
        reading.found = Found::kProtected;
    } else {
        reading.found = Found::kUnreadable;
    }
    return reading;
}

std::optional<std::string> CPasswordVault::Protect(std::string_view password, std::string& error) {
    if (password.empty()) {
        if (m_pKeyring) {
            m_pKeyring->Forget();
        }
        return std::string();
    }
    std::string keyringError;
    if (m_pKeyring) {
        if (std::optional<std::string> value = m_pKeyring->Seal(password, keyringError)) {
            return value;
        }
    }
    std::string fileError;
    if (m_pKeyFile) {
        if (std::optional<std::string> value = m_pKeyFile->Seal(password, fileError)) {
            return value;
        }
    }
    error = keyringError.empty() ? fileError : keyringError + "; " + fileError;
    return std::nullopt;
}

std::unique_ptr<IPasswordStore> MakePasswordVault(const std::string& settingsFile,
                                                  const std::string& userFolder) {
    std::string folder = userFolder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // Without a per-user folder the key store refuses rather than use a folder of no one's.
    return std::make_unique<CPasswordVault>(
        std::make_unique<CKeyringSecretStore>(settingsFile, Options::kConnectPassword.name),
        std::make_unique<CSodiumSecretStore>(folder.starts_with('/') ? folder + "/Keys" : ""));
}

}  // namespace kestrel
