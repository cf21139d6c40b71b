/*
 * Checks the parsing and verification of minisign keys and signatures, and the Base64 decoding
 * beneath them. The fixture makes a signer and a payload; its helpers turn the signer's text into
 * parsed values, and verify runs the in-memory and the file check side by side. Tampering tests
 * change data or a parsed signature and expect one exact message, which shows which check refused
 * it. Format tests change the text before it is parsed, mostly rebuilding the outer Base64 so that
 * the fault lies in the lines inside.
 */
#include "updater/minisign.h"

#include "updater/base64.h"

#include "support/assertions.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

using test::MinisignSigner;
using test::SignOptions;

// For tests in which the size limit must play no part.
constexpr std::uint64_t kNoLimit = UINT64_MAX;

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failure can be repeated. Each byte is the low eight bits of one draw.
std::vector<std::uint8_t> random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Turns decoded bytes into a string so they can be compared with a literal.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

const char* name_of(MinisignAlgorithm algorithm) {
    return algorithm == MinisignAlgorithm::Prehashed ? "prehashed" : "legacy";
}

constexpr MinisignAlgorithm kAlgorithms[] = {MinisignAlgorithm::Prehashed, MinisignAlgorithm::Legacy};

// key() and signature_of() go through the parsers instead of filling the structs, so each test
// that uses them also covers parsing of good input. When parsing fails they record the failure and
// return a default value, which lets the test run on to its own checks.
class MinisignTest : public ::testing::Test {
protected:
    MinisignPublicKey key() const {
        auto parsed = parse_minisign_public_key(signer.public_key_setting());
        EXPECT_TRUE(parsed.has_value());
        return parsed.value_or(MinisignPublicKey{});
    }

    MinisignSignature signature_of(std::span<const std::uint8_t> bytes, const SignOptions& options) const {
        auto parsed = parse_minisign_signature(test::signature_setting(signer.sign_bytes(bytes, options)));
        EXPECT_TRUE(parsed.has_value()) << parsed.error().debug_string();
        return parsed.value_or(MinisignSignature{});
    }

    // Verifies in memory and from a file, which must agree.
    Result<std::string> verify(std::span<const std::uint8_t> bytes, const MinisignSignature& signature,
                               const MinisignPublicKey& key) const {
        // Each call writes over the same file, so the file check sees exactly the bytes given
        // here.
        write_file(dir / "package", bytes);
        const auto in_memory = verify_minisign_bytes(bytes, signature, key);
        const auto from_file = verify_minisign_file(dir / "package", signature, key, kNoLimit);
        // Compares whole results: on success the trusted comments must be equal, on failure the
        // errors.
        EXPECT_EQ(in_memory, from_file);
        return from_file;
    }

    test::TempDir dir;
    MinisignSigner signer;
    std::vector<std::uint8_t> payload = random_bytes(4096, 1);
};

TEST_F(MinisignTest, TheSettingIsTheBase64OfTheKeyFileIn152Characters) {
    const std::string setting = signer.public_key_setting();
    // The file has 113 bytes: a comment line of 55 characters (19 for "untrusted comment: ", 20
    // for "minisign public key ", 16 hex digits), a key line of 56, and two line ends. Base64
    // turns 113 bytes into 38 groups of four, which is 152.
    EXPECT_EQ(setting.size(), 152u);
    const auto parsed = parse_minisign_public_key(setting);
    ASSERT_OK(parsed);
    EXPECT_EQ(parsed->key_id, signer.key_id());
    EXPECT_EQ(parse_minisign_public_key_file(signer.public_key_file()), parsed);
    // A setting pasted with a line break around it is the same key.
    EXPECT_EQ(parse_minisign_public_key("\n " + setting + "\r\n"), parsed);
}

TEST_F(MinisignTest, SignaturesOfBothFormsVerifyAndAnswerTheTrustedComment) {
    for (const auto algorithm : kAlgorithms) {
        // The empty package is a valid input too and must verify in both forms.
        for (const auto& bytes : {payload, std::vector<std::uint8_t>{}}) {
            // The tab and the multi-byte characters must come back byte for byte, since the
            // trusted comment is covered by the global signature.
            const SignOptions options{.algorithm = algorithm, .trusted_comment = "timestamp:1\tfile:p 中文"};
            const auto signature = signature_of(bytes, options);
            EXPECT_EQ(signature.algorithm, algorithm);
            const auto verified = verify(bytes, signature, key());
            ASSERT_OK(verified);
            EXPECT_EQ(*verified, "timestamp:1\tfile:p 中文") << name_of(algorithm) << ", " << bytes.size() << " bytes";
        }
    }
}

TEST_F(MinisignTest, FilesLongerThanOneReadAreHashedWhole) {
    // Three reads and a bit: a change after the first read must still be seen.
    auto bytes = random_bytes((3 << 20) + 7, 2);
    for (const auto algorithm : kAlgorithms) {
        const auto signature = signature_of(bytes, {.algorithm = algorithm});
        EXPECT_OK(verify(bytes, signature, key()));
        // The positions are the first byte, the first one past 1 MiB (1048576) and the last
        // (3145734). A reader that hashed only its first block would miss the later two.
        for (const std::size_t at : {std::size_t{0}, std::size_t{1} << 20, bytes.size() - 1}) {
            bytes[at] ^= 0x01;
            const auto verified = verify(bytes, signature, key());
            ASSERT_FALSE(verified.has_value()) << name_of(algorithm) << ", byte " << at;
            EXPECT_EQ(verified.error(), StudioError::validation(std::string(kSignatureMismatchMessage)));
            // The second XOR with the same bit restores the byte. Without it the next position
            // would be tested on data already changed, and the next algorithm would sign changed
            // data.
            bytes[at] ^= 0x01;
        }
    }
}

TEST_F(MinisignTest, EveryTamperingIsRefused) {
    // tamper gets the data and the parsed signature by reference and may change either; message is
    // the exact error expected afterwards.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>& data, MinisignSignature& signature)> tamper;
        std::string message;
    };
    // Two signatures are involved: one over the package, and a global one over that signature and
    // the trusted comment. A flipped bit in the first spoils both, yet the package message is
    // expected, so the package signature has to be checked first. The trusted comment message
    // appears only when the package itself still matches.
    const Case cases[] = {
        {"flipped bit in the data", [](auto& data, auto&) { data[100] ^= 0x10; },
         std::string(kSignatureMismatchMessage)},
        {"a byte more", [](auto& data, auto&) { data.push_back(0); }, std::string(kSignatureMismatchMessage)},
        {"a byte less", [](auto& data, auto&) { data.pop_back(); }, std::string(kSignatureMismatchMessage)},
        {"flipped bit in the signature", [](auto&, auto& s) { s.signature[5] ^= 0x01; },
         std::string(kSignatureMismatchMessage)},
        {"flipped bit in the global signature", [](auto&, auto& s) { s.global_signature[63] ^= 0x80; },
         std::string(kTrustedCommentMismatchMessage)},
        {"changed trusted comment", [](auto&, auto& s) { s.trusted_comment.back() ^= 0x01; },
         std::string(kTrustedCommentMismatchMessage)},
        {"longer trusted comment", [](auto&, auto& s) { s.trusted_comment += " "; },
         std::string(kTrustedCommentMismatchMessage)},
        {"other algorithm",
         [](auto&, auto& s) {
             // The legacy form signs the file itself and the prehashed form signs its BLAKE2b
             // hash, so the same 64 bytes cannot verify under the other label.
             s.algorithm =
                 s.algorithm == MinisignAlgorithm::Legacy ? MinisignAlgorithm::Prehashed : MinisignAlgorithm::Legacy;
         },
         std::string(kSignatureMismatchMessage)},
    };
    for (const auto algorithm : kAlgorithms) {
        for (const auto& c : cases) {
            auto data = payload;
            // Signed before tampering, on a fresh copy of the payload, so no case sees the changes
            // of an earlier one.
            auto signature = signature_of(data, {.algorithm = algorithm});
            c.tamper(data, signature);
            const auto verified = verify(data, signature, key());
            ASSERT_FALSE(verified.has_value()) << c.name << ", " << name_of(algorithm);
            EXPECT_EQ(verified.error(), StudioError::validation(c.message)) << c.name << ", " << name_of(algorithm);
        }
    }
}

TEST_F(MinisignTest, AnotherKeyIdIsRefusedBeforeAnythingIsRead) {
    const auto other_id = test::key_id_from_number(0x0123456789ABCDEFull);
    const auto signature = signature_of(payload, {.key_id = other_id});
    // This file does not exist. Opening it first would give a storage failure, so the key id
    // message proves that the ids are compared before the file is touched.
    const auto verified = verify_minisign_file(dir / "never written", signature, key(), kNoLimit);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), StudioError::validation("更新包签名的密钥（0123456789ABCDEF）与内置公钥（" +
                                                        minisign_key_id_hex(signer.key_id()) + "）不符"));
}

TEST_F(MinisignTest, AnotherKeyUnderTheSameIdIsRefused) {
    // The impostor takes over the signer's key id but has another key, so the id comparison passes
    // and the signature check itself must refuse.
    const MinisignSigner impostor(signer.key_id());
    for (const auto algorithm : kAlgorithms) {
        auto signature =
            parse_minisign_signature(test::signature_setting(impostor.sign_bytes(payload, {.algorithm = algorithm})));
        ASSERT_OK(signature);
        const auto verified = verify(payload, *signature, key());
        ASSERT_FALSE(verified.has_value()) << name_of(algorithm);
        EXPECT_EQ(verified.error(), StudioError::validation(std::string(kSignatureMismatchMessage)));
    }
}

TEST_F(MinisignTest, AnyChangedCharacterOfTheSignedLinesIsRefused) {
    // Lines 2 to 4 of the signature file; only the first line, the untrusted comment, is free.
    const std::string file = signer.sign_bytes(payload);
    const std::size_t signed_from = file.find('\n') + 1;
    // Starts after the first line end and stops before the last character, which is the final line
    // end.
    for (std::size_t at = signed_from; at + 1 < file.size(); ++at) {
        if (file[at] == '\n') continue;
        std::string changed = file;
        // The replacement always differs from the original: an A becomes B, and anything else
        // becomes A.
        changed[at] = file[at] == 'A' ? 'B' : 'A';
        const auto signature = parse_minisign_signature(test::signature_setting(changed));
        // A change that no longer parses is already refused; the rest must fail in verification.
        if (!signature) continue;
        EXPECT_FALSE(verify_minisign_bytes(payload, *signature, key()).has_value()) << "character " << at;
    }
    std::string comment_changed = file;
    // Replaces the first line up to its line end, which stays. The new text keeps the "untrusted
    // comment: " prefix because the parser insists on it.
    comment_changed.replace(0, signed_from - 1, "untrusted comment: anything");
    const auto signature = parse_minisign_signature(test::signature_setting(comment_changed));
    ASSERT_OK(signature);
    EXPECT_OK(verify_minisign_bytes(payload, *signature, key()));
}

TEST_F(MinisignTest, MalformedSignaturesAreFormatFailures) {
    const std::string file = signer.sign_bytes(payload);
    const std::string setting = test::signature_setting(file);
    // Splits the file at its line ends and drops them, so that cases can swap single lines and
    // join them again.
    const auto lines = [&] {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(file.substr(start, end - start));
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u);
    // Encodes the rebuilt file again, so the outer Base64 is valid and the parser gets as far as
    // the changed line.
    const auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const auto& p : parts) out += p + "\n";
        return test::signature_setting(out);
    };
    struct Case {
        const char* name;
        std::string setting;
        std::string_view message;
    };
    // Changes the second byte of the two-byte algorithm marker. The length stays right, so only
    // the algorithm can be refused, and with its own message.
    const std::string other_algorithm = [&] {
        auto raw = *decode_base64(lines[1]);
        raw[1] = 'X';
        return encode_base64(raw);
    }();
    // The cuts fall on Base64 group borders, so the text still decodes and only the length is
    // wrong. A signature line holds 2 + 8 + 64 = 74 bytes in 100 characters, and 96 characters
    // give 72. A global signature holds 64 bytes in 88 characters, and 84 give 63.
    const Case cases[] = {
        {"empty", "", kSignatureFormatMessage},
        {"not Base64", "!!!!", kSignatureFormatMessage},
        {"cut by one character", setting.substr(0, setting.size() - 1), kSignatureFormatMessage},
        {"cut by four characters", setting.substr(0, setting.size() - 4), kSignatureFormatMessage},
        {"a line break inside", setting.substr(0, 40) + "\n" + setting.substr(40), kSignatureFormatMessage},
        {"the file itself, not Base64", file, kSignatureFormatMessage},
        {"three lines", join({lines[0], lines[1], lines[2]}), kSignatureFormatMessage},
        {"five lines", join({lines[0], lines[1], lines[2], lines[3], "extra"}), kSignatureFormatMessage},
        {"no untrusted comment prefix", join({"comment", lines[1], lines[2], lines[3]}), kSignatureFormatMessage},
        {"no trusted comment prefix", join({lines[0], lines[1], "comment: x", lines[3]}), kSignatureFormatMessage},
        {"signature line cut", join({lines[0], lines[1].substr(0, 96), lines[2], lines[3]}), kSignatureFormatMessage},
        {"global signature cut", join({lines[0], lines[1], lines[2], lines[3].substr(0, 84)}), kSignatureFormatMessage},
        {"signature line not Base64", join({lines[0], "*" + lines[1].substr(1), lines[2], lines[3]}),
         kSignatureFormatMessage},
        {"unknown algorithm", join({lines[0], other_algorithm, lines[2], lines[3]}), kSignatureAlgorithmMessage},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_minisign_signature(c.setting);
        ASSERT_FALSE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed.error(), StudioError::validation(std::string(c.message))) << c.name;
    }
    // Line ends written by another system read the same.
    std::string crlf;
    for (const auto& line : lines) crlf += line + "\r\n";
    // Equal results mean that no carriage return is left in the trusted comment.
    EXPECT_EQ(parse_minisign_signature(test::signature_setting(crlf)), parse_minisign_signature(setting));
}

TEST_F(MinisignTest, MalformedPublicKeysAreFormatFailures) {
    const std::string file = signer.public_key_file();
    const std::string setting = signer.public_key_setting();
    const std::string line = signer.public_key_line();
    const std::string comment = file.substr(0, file.find('\n'));
    // Turns the marker Ed into ED, which stands for a prehashed signature and is not valid in a
    // key.
    const std::string signature_algorithm = [&] {
        auto raw = *decode_base64(line);
        raw[1] = 'D';
        return encode_base64(raw);
    }();
    const char* const kComment = "untrusted comment: k\n";
    // 151 characters are no whole number of Base64 groups; 148 are, but the end of the file is
    // gone. The key line holds 42 bytes in 56 characters: 52 give 39 bytes, and four more
    // characters give 45.
    const std::string cases[] = {
        "",
        setting.substr(0, 151),
        setting.substr(0, 148),
        "x" + setting.substr(1),
        setting.substr(0, 60) + " " + setting.substr(60),
        test::signature_setting(line),                                // the key line without its comment
        test::signature_setting(comment + "\n" + line + "\nmore\n"),  // a line too many
        test::signature_setting(kComment + line.substr(0, 52)),       // a shorter key
        test::signature_setting(kComment + line + "AAAA"),            // a longer one
        test::signature_setting(kComment + signature_algorithm),      // not an Ed25519 key
        test::signature_setting("comment: k\n" + line),
    };
    for (const auto& text : cases) {
        const auto parsed = parse_minisign_public_key(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_EQ(parsed.error(), StudioError::validation(std::string(kPublicKeyFormatMessage))) << text;
    }
}

TEST_F(MinisignTest, APackageLargerThanTheLimitIsNotRead) {
    write_file(dir / "package", payload);
    for (const auto algorithm : kAlgorithms) {
        const auto signature = signature_of(payload, {.algorithm = algorithm});
        // The limit is inclusive: 4096 bytes pass with a limit of 4096 and are refused with 4095.
        EXPECT_OK(verify_minisign_file(dir / "package", signature, key(), payload.size()));
        const auto verified = verify_minisign_file(dir / "package", signature, key(), payload.size() - 1);
        ASSERT_FALSE(verified.has_value()) << name_of(algorithm);
        EXPECT_EQ(verified.error(), StudioError::validation(std::string(kPackageTooLargeMessage)));
    }
}

TEST_F(MinisignTest, APackageThatCannotBeReadIsAStorageFailure) {
    const auto signature = signature_of(payload, {});
    std::filesystem::create_directory(dir / "folder");
    // A folder exists but cannot be read as a file. It must be reported like a missing path, as a
    // storage failure and not as a bad signature.
    for (const auto& path : {dir / "missing", dir / "folder"}) {
        const auto verified = verify_minisign_file(path, signature, key(), kNoLimit);
        ASSERT_FALSE(verified.has_value()) << path;
        EXPECT_EQ(verified.error().kind(), ErrorKind::Storage) << path;
        EXPECT_TRUE(verified.error().message().starts_with("无法读取更新包：")) << verified.error().message();
    }
}

TEST(MinisignKeyIdTest, ShowsTheNumberAsMinisignDoes) {
    // minisign prints the little-endian number: "untrusted comment: minisign public key A165C050BA40E030".
    const MinisignKeyId id = {0x30, 0xE0, 0x40, 0xBA, 0x50, 0xC0, 0x65, 0xA1};
    // The last byte, A1, is printed first; key_id_from_number turns the number back into the same
    // byte order.
    EXPECT_EQ(minisign_key_id_hex(id), "A165C050BA40E030");
    EXPECT_EQ(test::key_id_from_number(0xA165C050BA40E030ull), id);
}

TEST(Base64Test, DecodesCanonicalTextOnly) {
    struct Case {
        const char* text;
        // nullopt marks text that must be refused.
        std::optional<std::string> decoded;
    };
    // Each byte string has one accepted spelling. In "Zg==" the g is 32, binary 100000, and its
    // four low bits go unused; h is 33, so "Zh==" has one of them set. "Zm9=" fails the same way
    // with two unused bits: 9 is 61, while the 8 of "Zm8=" is 60.
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"+/+/", "\xfb\xff\xbf"},
        {"Zg=", std::nullopt},
        {"Zg", std::nullopt},
        {"Zh==", std::nullopt},  // unused bits set
        {"Zm9=", std::nullopt},
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {" Zg==", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm-_", std::nullopt},  // the URL alphabet is another encoding
    };
    for (const auto& c : cases) {
        const auto decoded = decode_base64(c.text);
        if (!c.decoded) {
            EXPECT_FALSE(decoded.has_value()) << '"' << c.text << '"';
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(text(*decoded), *c.decoded) << '"' << c.text << '"';
        // Encoding the bytes again must give the same text, which ties the two functions together.
        EXPECT_EQ(encode_base64(*c.decoded), c.text);
    }
}

}  // namespace
}  // namespace lumacrest
