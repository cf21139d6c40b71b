/*
 * Parses minisign keys and signatures and checks packages against them. The text parsers strip an
 * outer Base64 layer and hand the file text to the file parsers, which check the shape before
 * copying fields out. Verification compares key ids, then takes the content or its BLAKE2b-512
 * digest, by algorithm, to the two Ed25519 checks. The trusted comment is returned only after both
 * hold.
 */
#include "updater/minisign.h"

#include "updater/base64.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace lumacrest {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Two algorithm letters, eight bytes of key id, then the key: 42 bytes, with the id at offset 2
// and the key at 10. A signature has the same head and 64 bytes after it, 74 in all.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;
// One read takes up to 1 MiB, which is also the buffer's size.
constexpr std::size_t kReadChunk = 1 << 20;

using Bytes = std::vector<std::uint8_t>;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Sole owner of a descriptor, closed at scope end. It accepts the negative result of a failed open
// and leaves that unclosed, so callers test get() first.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Trims the ends alone; white space further in still makes decode_base64 refuse the text.
std::string_view trim_ascii_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The lines of a minisign file, each without its "\n" or "\r\n"; blank lines at the end dropped.
std::vector<std::string_view> file_lines(std::string_view text) {
    // The views point into text, which must outlive them. "a\r\n\nb\n\n" gives "a", "" and "b": a
    // blank line in the middle stays and counts towards the line totals the parsers demand.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Without this break, npos + 1 would wrap to 0, remove nothing and loop forever on the
        // last line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string_view as_text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// N comes from the target array; the caller must have checked that from holds offset + N bytes.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, const Bytes& from, std::size_t offset) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

// False covers a signature that does not match as well as any OpenSSL failure, so an error can
// never pass as a match.
bool ed25519_verify(const std::array<std::uint8_t, 32>& public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message) {
    const Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    // Ed25519 is one-shot in OpenSSL 3: no digest is named and the whole message goes in at once.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // An empty span may carry a null pointer; this gives OpenSSL a valid address to go with length
    // 0.
    static constexpr std::uint8_t kNothing = 0;
    const std::uint8_t* data = message.empty() ? &kNothing : message.data();
    // Errors can come back as negative numbers, so only exactly 1 counts as verified.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data, message.size()) == 1;
}

// Streams bytes through BLAKE2b-512, as minisign's prehashed signatures sign it.
class Blake2b512 {
public:
    Blake2b512() : m_ctx(EVP_MD_CTX_new()) {
        // A failure at any step sticks in m_ok: later updates do nothing and finish answers
        // nullopt, so callers need to check only once, at the end.
        m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), EVP_blake2b512(), nullptr) == 1;
    }
    void update(const std::uint8_t* data, std::size_t size) {
        m_ok = m_ok && EVP_DigestUpdate(m_ctx.get(), data, size) == 1;
    }
    // Finalizing ends the context's use, so call this once, after the last update.
    std::optional<std::array<std::uint8_t, 64>> finish() {
        std::array<std::uint8_t, 64> digest{};
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx.get(), digest.data(), &length) != 1 || length != digest.size())
            return std::nullopt;
        return digest;
    }

private:
    MdCtx m_ctx;
    bool m_ok = false;
};

StudioError read_failure(int err) { return StudioError::storage("无法读取更新包：" + std::string(std::strerror(err))); }

// The key id is checked before any content is read.
Result<void> check_key_id(const MinisignSignature& signature, const MinisignPublicKey& key) {
    // A matching id proves nothing by itself, being plain data; it lets a wrong key be reported as
    // such, with both ids, instead of as a failed signature.
    if (signature.key_id == key.key_id) return {};
    return fail(StudioError::validation("更新包签名的密钥（" + minisign_key_id_hex(signature.key_id) +
                                        "）与内置公钥（" + minisign_key_id_hex(key.key_id) + "）不符"));
}

// The signature of the contents (or of their digest), then the global signature, which vouches
// for the trusted comment that the caller is answered.
Result<std::string> check_signatures(std::span<const std::uint8_t> signed_message, const MinisignSignature& signature,
                                     const MinisignPublicKey& key) {
    if (!ed25519_verify(key.key, signature.signature, signed_message))
        return fail(StudioError::validation(std::string(kSignatureMismatchMessage)));
    // The message is the 64 signature bytes followed by the comment text, so a 10-byte comment
    // makes 74 bytes. This binds the comment to this one signature, and a comment taken from
    // another fails.
    Bytes global_message(signature.signature.begin(), signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verify(key.key, signature.global_signature, global_message))
        return fail(StudioError::validation(std::string(kTrustedCommentMismatchMessage)));
    return signature.trusted_comment;
}

// A digest that could not be computed is reported like a signature that does not match.
Result<std::array<std::uint8_t, 64>> finish_digest(Blake2b512& digest) {
    auto out = digest.finish();
    if (!out) return fail(StudioError::validation(std::string(kSignatureMismatchMessage)));
    return *out;
}

// Reads the whole file through `consume`, refusing one that is, or grows, larger than max_bytes;
// `opened` learns its size first.
template <typename Opened, typename Consume>
Result<void> read_file(const std::filesystem::path& path, std::uint64_t max_bytes, Opened opened, Consume consume) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(read_failure(errno));
    struct stat info {};
    // Asking the open descriptor, not the path, makes the type and size belong to the very file
    // that is read.
    if (::fstat(fd.get(), &info) != 0) return fail(read_failure(errno));
    if (!S_ISREG(info.st_mode)) return fail(StudioError::storage("无法读取更新包：不是普通文件"));
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return fail(StudioError::validation(std::string(kPackageTooLargeMessage)));
    // Called after the size check, so a caller that reserves memory from it asks for no more than
    // max_bytes.
    opened(static_cast<std::size_t>(info.st_size));
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<std::uint8_t> buffer(kReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before any data came; try again.
            if (errno == EINTR) continue;
            return fail(read_failure(errno));
        }
        // End of file is success even if the file has shrunk since fstat; the signature check then
        // judges the bytes that came.
        if (got == 0) return {};
        total += static_cast<std::uint64_t>(got);
        // Counted again because the file may grow after fstat. The test precedes consume, so
        // nothing past the limit is passed on, while exactly max_bytes is accepted.
        if (total > max_bytes) return fail(StudioError::validation(std::string(kPackageTooLargeMessage)));
        consume(buffer.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string minisign_key_id_hex(const MinisignKeyId& id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The id is stored lowest byte first, so it is walked backwards: bytes 01 02 followed by six
    // zeros print as 0000000000000201.
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out.push_back(kDigits[*it >> 4]);
        out.push_back(kDigits[*it & 0x0f]);
    }
    return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view setting) {
    // The setting is decoded twice: here the whole file, then its second line in the file parser.
    // The decoded bytes live until the return, as the views into them require.
    const auto file = decode_base64(trim_ascii_space(setting));
    if (!file) return fail(StudioError::validation(std::string(kPublicKeyFormatMessage)));
    return parse_minisign_public_key_file(as_text(*file));
}

Result<MinisignPublicKey> parse_minisign_public_key_file(std::string_view file_text) {
    // Exactly two lines, once trailing blanks are gone. The count is tested first, which makes
    // lines[0] valid to read.
    const auto lines = file_lines(file_text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
        return fail(StudioError::validation(std::string(kPublicKeyFormatMessage)));
    const auto raw = decode_base64(lines[1]);
    // The size test precedes the letters for the same reason: an empty decode has no byte 0.
    if (!raw || raw->size() != kKeyBytes || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return fail(StudioError::validation(std::string(kPublicKeyFormatMessage)));
    MinisignPublicKey key;
    copy_bytes(key.key_id, *raw, 2);
    copy_bytes(key.key, *raw, 10);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text) {
    const auto file = decode_base64(trim_ascii_space(base64_text));
    if (!file) return fail(StudioError::validation(std::string(kSignatureFormatMessage)));
    return parse_minisign_signature_file(as_text(*file));
}

Result<MinisignSignature> parse_minisign_signature_file(std::string_view file_text) {
    const auto lines = file_lines(file_text);
    // The order matters again: four lines must exist before lines[0] and lines[2] are looked at.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return fail(StudioError::validation(std::string(kSignatureFormatMessage)));
    const auto raw = decode_base64(lines[1]);
    const auto global = decode_base64(lines[3]);
    if (!raw || raw->size() != kSignatureBytes || !global || global->size() != 64)
        return fail(StudioError::validation(std::string(kSignatureFormatMessage)));

    MinisignSignature signature;
    // The two names differ only in the case of the second letter, so the comparison must stay
    // case-sensitive.
    const std::string_view algorithm = as_text(*raw).substr(0, 2);
    if (algorithm == "ED")
        signature.algorithm = MinisignAlgorithm::Prehashed;
    else if (algorithm == "Ed")
        signature.algorithm = MinisignAlgorithm::Legacy;
    else
        return fail(StudioError::validation(std::string(kSignatureAlgorithmMessage)));
    copy_bytes(signature.key_id, *raw, 2);
    copy_bytes(signature.signature, *raw, 10);
    // The prefix is cut off because the global signature covers only the text after it.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_bytes(signature.global_signature, *global, 0);
    return signature;
}

Result<std::string> verify_minisign_bytes(std::span<const std::uint8_t> bytes, const MinisignSignature& signature,
                                          const MinisignPublicKey& key) {
    TRY(check_key_id(signature, key));
    // A legacy signature covers the bytes themselves, so they go to the check unhashed.
    if (signature.algorithm == MinisignAlgorithm::Legacy) return check_signatures(bytes, signature, key);
    Blake2b512 digest;
    digest.update(bytes.data(), bytes.size());
    const auto hashed = TRY(finish_digest(digest));
    // For a prehashed signature the 64 digest bytes are the signed message.
    return check_signatures(hashed, signature, key);
}

Result<std::string> verify_minisign_file(const std::filesystem::path& path, const MinisignSignature& signature,
                                         const MinisignPublicKey& key, std::uint64_t max_bytes) {
    TRY(check_key_id(signature, key));
    // The one-shot Ed25519 check needs the whole message at once, so a legacy package is collected
    // in memory, up to max_bytes of it.
    if (signature.algorithm == MinisignAlgorithm::Legacy) {
        Bytes contents;
        TRY(read_file(
            path, max_bytes, [&](std::size_t size) { contents.reserve(size); },
            [&](const std::uint8_t* data, std::size_t n) { contents.insert(contents.end(), data, data + n); }));
        return check_signatures(contents, signature, key);
    }
    Blake2b512 digest;
    // Here the package passes through the digest chunk by chunk, so memory use stays at one read
    // buffer whatever its size.
    TRY(read_file(
        path, max_bytes, [](std::size_t) {}, [&](const std::uint8_t* data, std::size_t n) { digest.update(data, n); }));
    const auto hashed = TRY(finish_digest(digest));
    return check_signatures(hashed, signature, key);
}

}  // namespace lumacrest
