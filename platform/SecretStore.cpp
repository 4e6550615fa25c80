/*
 * Keeps a password out of the settings file: in the desktop keyring, else sealed with a key file,
 * else in memory for this run. What the settings hold is a value whose marker tells the vault
 * where to look when reading it back. Keyring requests are asynchronous and answer on the main
 * context of the thread that made them, which must therefore be running; the key file answers
 * within the call. Keys and several password copies are wiped after use.
 */
#include "platform/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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
    // With XDG_RUNTIME_DIR as /run/user/1000, this looks for a socket at /run/user/1000/bus, the
    // usual place of the user's bus.
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Takes over the error: the text is copied first, then the error is freed, so the caller's pointer
// must not be used again. A null error gives "unknown error".
std::string TakeError(GError* error) {
    std::string text =
        error != nullptr && error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// Reads errno, so it must come before any other call that could change it.
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Closes the descriptor on whichever path leaves the function. Copying is ruled out because two
// owners would close the same number twice; a negative number from a failed open is kept for the
// caller to test and not closed.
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
    // The result is ignored because a missing parent makes the mkdir below fail, and that failure
    // is reported. Only the last folder is made with mode 0700.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrnoText("cannot create " + folder);
        return false;
    }
    struct stat info {};
    // Unlike stat, lstat describes a link itself, so a link to a folder fails the S_ISDIR test
    // below.
    if (lstat(folder.c_str(), &info) != 0) {
        error = ErrnoText("cannot read " + folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = folder + " is not a folder of this user";
        return false;
    }
    // The mask picks the rights of group and others: 0755 gives 055 and is tightened to 0700,
    // while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        error = ErrnoText("cannot make " + folder + " private");
        return false;
    }
    return true;
}

// Succeeds only with the full size: a short read goes on where it stopped, an interrupted one is
// repeated, and an early end of file counts as failure.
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

// A write may take only part of the data: if 20 of 32 bytes went out, the next round sends the
// remaining 12 from offset 20.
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
    // O_NOFOLLOW makes the open fail when the file itself is a link. The checks below use the open
    // descriptor, not the path, so the file that was checked is the one that is read.
    const CFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = ErrnoText("cannot open " + path);
        return std::nullopt;
    }
    struct stat info {};
    // Wrong rights are refused here, not mended as they are for the folder: others may already
    // have read the key. Mode 0644 leaves 044 under the mask and fails. A size other than the
    // exact key length fails too.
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
    // mkostemp replaces the X characters in the string, so from here on it names the real file. It
    // lies in the same folder because a hard link cannot cross file systems.
    const CFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        error = ErrnoText("cannot create a key file beside " + path);
        return false;
    }
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    // The key is flushed to disk before it gets its final name, so that after a crash the name
    // does not stand for contents that were never written.
    const bool written = fchmod(fd.Get(), 0600) == 0 &&
                         WriteAll(fd.Get(), key.data(), key.size()) && fsync(fd.Get()) == 0;
    sodium_memzero(key.data(), key.size());
    // Unlike rename, link never replaces an existing file. EEXIST means another program was first;
    // that counts as success, and the caller then reads the other program's key.
    const bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    if (!linked) {
        error = ErrnoText("cannot write " + path);
    }
    // Removes only the temporary name; a key that was linked stays under its final one.
    unlink(temporary.c_str());
    return linked;
}

// sodium_init gives 0 the first time, 1 when already done and -1 on failure. The static keeps the
// first result, so a failure lasts for the whole run.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

// One keyring request: the answer goes to done once, from libsecret's callback or from the
// deadline, whichever comes first. The request itself lives until libsecret's callback, which
// always comes (cancelling hurries it), so that nothing libsecret still holds is freed early.
struct CKeyringSecretStore::Call {
    CKeyringSecretStore* owner = nullptr;  // null once the store is gone
    Done done;                             // null once answered
    GCancellable* cancellable = g_cancellable_new();
    GSource* deadline = nullptr;
    std::chrono::milliseconds bound{};
    std::string secret;  // what a store hands libsecret, which reads it later

    // The callback is moved out and cleared before it runs, so a second answer finds nothing to
    // call. It then runs from a local variable, so it stays intact even if it destroys the store,
    // whose destructor clears the field.
    void Reply(Answer answer) {
        Done taken = std::move(done);
        done = nullptr;
        if (taken) {
            taken(std::move(answer));
        }
    }
    // libsecret is done with the request.
    static void Finished(Call* call) {
        if (call->owner != nullptr) {
            call->owner->Forget(call);
        }
        // Without this a deadline still waiting would fire on a deleted request. After it has
        // fired, destroying it again does nothing, and the request's own reference still has to be
        // released.
        g_source_destroy(call->deadline);
        g_source_unref(call->deadline);
        g_object_unref(call->cancellable);
        sodium_memzero(call->secret.data(), call->secret.size());
        delete call;  // NOLINT(cppcoreguidelines-owning-memory): handed through libsecret
    }
    static gboolean OnDeadline(gpointer data) {
        auto* call = static_cast<Call*>(data);
        Answer answer;
        answer.timedOut = true;
        answer.error =
            "the keyring did not answer within " +
            std::to_string(std::chrono::ceil<std::chrono::seconds>(call->bound).count()) + " s";
        // Cancelling makes libsecret finish with its callback soon. That callback finds the
        // request already answered and only frees it, which is why nothing is deleted here.
        g_cancellable_cancel(call->cancellable);
        call->Reply(std::move(answer));
        return G_SOURCE_REMOVE;
    }
    static Answer Failure(GError* error) {
        Answer answer;
        answer.error = "keyring: " + TakeError(error);
        return answer;
    }
};

CKeyringSecretStore::CKeyringSecretStore(std::string settingsFile, std::string valueName,
                                         std::chrono::milliseconds bound)
    : m_strSettingsFile(std::move(settingsFile)),
      m_strValueName(std::move(valueName)),
      m_bound(bound) {}

// Requests still under way are dropped without an answer. Each one is cut off from the store, so
// that its later libsecret callback neither calls back nor touches m_pending, and then frees
// itself in Finished.
CKeyringSecretStore::~CKeyringSecretStore() {
    for (Call* call : m_pending) {
        call->owner = nullptr;
        call->done = nullptr;
        g_source_destroy(call->deadline);
        g_cancellable_cancel(call->cancellable);
    }
}

// Sets up what the three requests share. Null means that done has already been called with the
// failure, before the caller's own method returns, so the caller has only to stop.
CKeyringSecretStore::Call* CKeyringSecretStore::Begin(Done done) {
    if (!SessionBusPresent()) {
        Answer answer;
        answer.error = "no session bus for the keyring";
        done(std::move(answer));
        return nullptr;
    }
    auto* call = new Call;  // NOLINT(cppcoreguidelines-owning-memory): freed in Finished
    call->owner = this;
    call->done = std::move(done);
    call->bound = m_bound;
    call->deadline = g_timeout_source_new(static_cast<guint>(m_bound.count()));
    g_source_set_callback(call->deadline, &Call::OnDeadline, call, nullptr);
    // libsecret delivers its callbacks on this same context, so deadline and answer run on one
    // thread and need no lock.
    g_source_attach(call->deadline, g_main_context_get_thread_default());
    m_pending.push_back(call);
    return call;
}

// Called when libsecret finishes, not at the deadline, so a request that timed out stays listed
// and the destructor still reaches it.
void CKeyringSecretStore::Forget(Call* call) {
    std::erase(m_pending, call);
}

void CKeyringSecretStore::Store(std::string_view secret, Done done) {
    Call* call = Begin(std::move(done));
    if (call == nullptr) {
        return;
    }
    call->secret = secret;
    // The two attributes identify the item, so storing again for the same settings file and value
    // name replaces the old password. The list must match the schema and end with a null.
    secret_password_store(
        &kPasswordSchema, SECRET_COLLECTION_DEFAULT, "Kestrel console password",
        call->secret.c_str(), call->cancellable,
        [](GObject* /*source*/, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* failure = nullptr;
            if (secret_password_store_finish(result, &failure) != FALSE) {
                call->Reply({true, {}, {}, false});
            } else {
                call->Reply(Call::Failure(failure));
            }
            Call::Finished(call);
        },
        call, "settings-file", m_strSettingsFile.c_str(), "value-name", m_strValueName.c_str(),
        nullptr);
}

void CKeyringSecretStore::Lookup(Done done) {
    Call* call = Begin(std::move(done));
    if (call == nullptr) {
        return;
    }
    secret_password_lookup(
        &kPasswordSchema, call->cancellable,
        [](GObject* /*source*/, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* failure = nullptr;
            gchar* found = secret_password_lookup_finish(result, &failure);
            // There are three outcomes: a password, an error, or neither, which is how libsecret
            // says that no item matched.
            if (found != nullptr) {
                call->Reply({true, found, {}, false});
                secret_password_free(found);
            } else if (failure != nullptr) {
                call->Reply(Call::Failure(failure));
            } else {
                call->Reply({false, {}, "the keyring holds no such item", false});
            }
            Call::Finished(call);
        },
        call, "settings-file", m_strSettingsFile.c_str(), "value-name", m_strValueName.c_str(),
        nullptr);
}

void CKeyringSecretStore::Clear(Done done) {
    Call* call = Begin(std::move(done));
    if (call == nullptr) {
        return;
    }
    secret_password_clear(
        &kPasswordSchema, call->cancellable,
        [](GObject* /*source*/, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* failure = nullptr;
            // The returned flag is ignored because it is false also when there was nothing to
            // remove. Only an error counts as failure, so clearing twice succeeds.
            secret_password_clear_finish(result, &failure);
            if (failure != nullptr) {
                call->Reply(Call::Failure(failure));
            } else {
                call->Reply({true, {}, {}, false});
            }
            Call::Finished(call);
        },
        call, "settings-file", m_strSettingsFile.c_str(), "value-name", m_strValueName.c_str(),
        nullptr);
}

CSodiumSecretStore::CSodiumSecretStore(std::string keyFolder)
    : m_strKeyFolder(std::move(keyFolder)) {}

// Goes from start-up through the folder to the file, and the first step that fails gives the
// error. With create false a missing file is an error as well.
std::optional<std::string> CSodiumSecretStore::LoadKey(bool create, std::string& error) const {
    if (!SodiumReady()) {
        error = "libsodium did not start";
        return std::nullopt;
    }
    // A relative or empty folder would put the key under whatever the current directory is.
    if (!m_strKeyFolder.starts_with('/')) {
        error = "there is no per-user folder for the key";
        return std::nullopt;
    }
    if (!EnsurePrivateFolder(m_strKeyFolder, error)) {
        return std::nullopt;
    }
    const std::string path = m_strKeyFolder + "/" + kKeyFileName;
    struct stat info {};
    // A key is made only when nothing at all has that name. lstat also sees a link that leads
    // nowhere, which then goes on to ReadKeyFile and is refused there.
    if (create && lstat(path.c_str(), &info) != 0 && errno == ENOENT &&
        !CreateKeyFile(path, error)) {
        return std::nullopt;
    }
    // Read back even after creating it, since the file may hold the key of a program that was
    // quicker.
    return ReadKeyFile(path, error);
}

// The result is the marker followed by base64 of nonce, authentication tag and encrypted text. A
// password of 8 bytes takes 24 + 16 + 8 = 48 bytes, which become 64 characters.
std::optional<std::string> CSodiumSecretStore::Seal(std::string_view secret,
                                                    std::string& error) const {
    std::optional<std::string> key = LoadKey(true, error);
    if (!key) {
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    // A nonce must not be used twice with one key, so each sealing draws a new one and stores it
    // in front. The same password therefore gives a different value each time.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          sealed.data(), reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the closing null, 65 for the 48 bytes above, so the text is cut
    // back to 64.
    text.resize(std::strlen(text.c_str()));
    return std::string(kMarker) + text;
}

// The value must begin with the marker, which the vault checks with Owns before calling.
std::optional<std::string> CSodiumSecretStore::Open(std::string_view value,
                                                    std::string& error) const {
    const std::string_view text = value.substr(kMarker.size());
    // Decoded base64 is shorter than its text, so the text's size is room enough.
    std::vector<unsigned char> sealed(text.size());
    std::size_t length = 0;
    // The length test also guards the subtractions below, which would wrap round for anything
    // under 24 + 16 = 40 bytes. Exactly 40 is valid and holds an empty secret.
    if (!SodiumReady() || text.empty() ||
        sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        error = "the sealed value is damaged";
        return std::nullopt;
    }
    // No key is created here, since a new one could not open a value sealed earlier.
    std::optional<std::string> key = LoadKey(false, error);
    if (!key) {
        return std::nullopt;
    }
    // Of 48 decoded bytes, 24 remain after the nonce and 8 after the tag, which is the password's
    // length.
    const std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
    std::string secret(cipherLength - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(secret.data()),
        sealed.data() + crypto_secretbox_NONCEBYTES, cipherLength, sealed.data(),
        reinterpret_cast<const unsigned char*>(key->data()));
    // Wiped before the result is looked at, so that the failure path does it too.
    sodium_memzero(key->data(), key->size());
    if (opened != 0) {
        error =
            "the sealed value does not open with this user's key (damaged, or sealed with another "
            "key)";
        return std::nullopt;
    }
    return secret;
}

CPasswordVault::CPasswordVault(std::unique_ptr<CKeyringSecretStore> keyring,
                               std::unique_ptr<CSodiumSecretStore> keyFile)
    : m_pKeyring(std::move(keyring)), m_pKeyFile(std::move(keyFile)) {}

// A password kept for this run comes before the settings value, because it is set when a newer
// password could not be stored. After that the marker decides, and a value without one is taken as
// plain text. The answer may come before this returns or, from the keyring, later.
void CPasswordVault::Read(std::string_view value, ReadDone done) {
    Reading reading;
    if (m_strThisRunOnly) {
        reading.password = *m_strThisRunOnly;
        reading.found = Found::kThisRunOnly;
    } else if (value.empty()) {
        reading.found = Found::kEmpty;
    } else if (CKeyringSecretStore::Owns(value)) {
        if (m_pKeyring) {
            m_pKeyring->Lookup([done = std::move(done)](CKeyringSecretStore::Answer answer) {
                Reading read;
                read.found = answer.ok ? Found::kProtected : Found::kUnreadable;
                read.password = std::move(answer.secret);
                read.error = std::move(answer.error);
                read.gaveUp = answer.timedOut;
                done(std::move(read));
            });
            // done has been moved into the request, so control must not reach the call at the end.
            return;
        }
        reading.found = Found::kUnreadable;
        reading.error = "the keyring is not used by this program's event loop";
    } else if (CSodiumSecretStore::Owns(value)) {
        std::optional<std::string> secret;
        if (m_pKeyFile) {
            secret = m_pKeyFile->Open(value, reading.error);
        } else {
            reading.error = "no key file is used";
        }
        reading.found = secret ? Found::kProtected : Found::kUnreadable;
        reading.password = secret.value_or(std::string());
    } else {
        reading.password = value;
        reading.found = Found::kPlain;
    }
    done(std::move(reading));
}

// Tries the keyring first and falls back to the key file. The answer carries the value to put in
// the settings; an empty password clears the keyring item and gives an empty value, even when the
// clearing fails.
void CPasswordVault::Protect(std::string_view password, ProtectDone done) {
    if (password.empty()) {
        m_strThisRunOnly.reset();
        if (!m_pKeyring) {
            done({std::string(), {}});
            return;
        }
        // Waits for the item to go, so that a password stored next is not cleared with it.
        m_pKeyring->Clear([done = std::move(done)](const CKeyringSecretStore::Answer& answer) {
            done({std::string(), answer.ok ? std::string() : answer.error});
        });
        return;
    }
    std::string text(password);
    if (!m_pKeyring) {
        done(SealWithKeyFile(text, {}));
        sodium_memzero(text.data(), text.size());
        return;
    }
    // The key file may need the password after the keyring has failed: the answer keeps a copy.
    auto onAnswer = [this, text,
                     done = std::move(done)](const CKeyringSecretStore::Answer& answer) mutable {
        if (answer.ok) {
            m_strThisRunOnly.reset();
            // The settings get the bare marker; the password itself is only in the keyring.
            done({std::string(CKeyringSecretStore::kMarker), {}});
        } else {
            done(SealWithKeyFile(text, answer.error));
        }
        sodium_memzero(text.data(), text.size());
    };
    m_pKeyring->Store(text, std::move(onAnswer));
    // Wipes only this function's string; the callback works on its own copy and wipes that after
    // answering.
    sodium_memzero(text.data(), text.size());
}

// A value together with an error means the password was sealed but the keyring had failed. No
// value means it is held in memory only, with both reasons joined, as in "no session bus for the
// keyring; no key file is used".
IPasswordStore::Protection CPasswordVault::SealWithKeyFile(const std::string& password,
                                                           std::string keyringError) {
    Protection protection;
    std::string fileError = "no key file is used";
    if (m_pKeyFile) {
        protection.value = m_pKeyFile->Seal(password, fileError);
    }
    if (protection.value) {
        // A password left from an earlier failure would otherwise still win in Read over the one
        // just sealed.
        m_strThisRunOnly.reset();
        protection.error = std::move(keyringError);
    } else {
        m_strThisRunOnly = password;
        protection.error = keyringError.empty() ? fileError : keyringError + "; " + fileError;
    }
    return protection;
}

std::unique_ptr<IPasswordStore> MakePasswordVault(const std::string& settingsFile,
                                                  const std::string& userFolder, KeyringUse keyring,
                                                  std::chrono::milliseconds bound) {
    std::string folder = userFolder;
    // Trailing slashes go, so "/home/u/" gives "/home/u/Keys"; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // Without a per-user folder the key store refuses rather than use a folder of no one's.
    return std::make_unique<CPasswordVault>(
        keyring == KeyringUse::kAsk ? std::make_unique<CKeyringSecretStore>(
                                          settingsFile, Options::kConnectPassword.name, bound)
                                    : nullptr,
        std::make_unique<CSodiumSecretStore>(folder.starts_with('/') ? folder + "/Keys" : ""));
}

}  // namespace kestrel
