// The signatures of this build against Debian's minisign, the reference of the format: files it
// signs verify here, and files signed here verify with it.

#include "updater/minisign.h"

#include "support/assertions.h"
#include "support/file_text.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn below needs it to pass the environment
// on.
extern char** environ;

namespace lumacrest {
namespace {

using test::file_text;

constexpr const char* kMinisign = "/usr/bin/minisign";

// Runs minisign with no input and its output discarded; answers its exit status.
int run_minisign(std::vector<std::string> args) {
    // args is taken by value because argv needs writable strings that outlive the spawn. The
    // program path goes in first, as argv[0], before any pointer is taken: inserting later would
    // move the strings and leave the pointers dangling.
    args.insert(args.begin(), kMinisign);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The null pointer ends the list; posix_spawn takes no count.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The three files are opened in the child as descriptors 0, 1 and 2, so the streams of the
    // test process stay as they are.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kMinisign, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number; when it is not 0 there is no child to wait for.
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, which is then repeated so that the child is reaped and
    // status is filled.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal has no exit status and gives -1, which no normal exit (0 to 255)
    // can produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a folder of its own with a package of 300000 patterned bytes. dir is declared
// before package because the path of package is built from it.
class MinisignCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without the tool reports
        // skipped tests, not failures.
        if (access(kMinisign, X_OK) != 0) GTEST_SKIP() << kMinisign << " is not installed";
        std::string bytes(300000, '\0');
        // The content depends on the index alone and is the same on every run: byte 1 is 7919 >> 3
        // = 989, stored as its low eight bits, 221.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
        write_text(package, bytes);
    }

    test::TempDir dir;
    std::filesystem::path package = dir / "lumacrest-0.2.0.tar.gz";
};

TEST_F(MinisignCliTest, SignaturesOfTheCliVerifyHere) {
    const auto pub = dir / "cli.pub";
    const auto sec = dir / "cli.key";
    // -W makes a key without a password, since standard input is /dev/null and a prompt would find
    // nothing to read.
    ASSERT_EQ(run_minisign({"-G", "-W", "-f", "-p", pub.string(), "-s", sec.string()}), 0);
    const std::string setting = test::signature_setting(file_text(pub));
    EXPECT_EQ(setting.size(), 152u);
    const auto key = parse_minisign_public_key(setting);
    ASSERT_OK(key);

    struct Case {
        const char* name;
        std::vector<std::string> extra;
        MinisignAlgorithm algorithm;
    };
    // The first case passes no flag and so also pins that the tool prehashes by default; -l asks
    // for the older form.
    const Case cases[] = {
        {"default (prehashed)", {}, MinisignAlgorithm::Prehashed},
        {"legacy", {"-l"}, MinisignAlgorithm::Legacy},
    };
    for (const auto& c : cases) {
        // Both rounds use this path, so each signature is parsed before the next round writes over
        // it.
        const auto sig = dir / "package.minisig";
        std::vector<std::string> args = {"-S",         "-s", sec.string(),        "-m", package.string(), "-x",
                                         sig.string(), "-t", "release 0.2.0 中文"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run_minisign(args), 0) << c.name;

        const auto signature = parse_minisign_signature(test::signature_setting(file_text(sig)));
        ASSERT_OK(signature);
        EXPECT_EQ(signature->algorithm, c.algorithm) << c.name;
        // The largest possible limit keeps the size check out of this test.
        const auto verified = verify_minisign_file(package, *signature, *key, UINT64_MAX);
        ASSERT_OK(verified);
        EXPECT_EQ(*verified, "release 0.2.0 中文") << c.name;

        // The same signature does not cover another file.
        const auto other = dir / "other";
        write_text(other, file_text(package) + "x");
        EXPECT_FALSE(verify_minisign_file(other, *signature, *key, UINT64_MAX).has_value()) << c.name;
    }
}

TEST_F(MinisignCliTest, SignaturesMadeHereVerifyWithTheCli) {
    // The opposite direction: the signer of the test support writes the key and the signatures,
    // and the tool judges them by its exit status.
    const test::MinisignSigner signer;
    const auto pub = dir / "ours.pub";
    write_text(pub, signer.public_key_file());

    for (const auto algorithm : {MinisignAlgorithm::Prehashed, MinisignAlgorithm::Legacy}) {
        const bool prehashed = algorithm == MinisignAlgorithm::Prehashed;
        const auto sig = dir / "package.minisig";
        write_text(sig, signer.sign_file(package, {.algorithm = algorithm}));
        EXPECT_EQ(run_minisign({"-V", "-q", "-p", pub.string(), "-m", package.string(), "-x", sig.string()}), 0)
            << (prehashed ? "prehashed" : "legacy");
        // -H accepts only prehashed signatures: the marker says which form was signed.
        EXPECT_EQ(run_minisign({"-V", "-q", "-H", "-p", pub.string(), "-m", package.string(), "-x", sig.string()}) == 0,
                  prehashed);
        // The key line alone names the same key.
        EXPECT_EQ(
            run_minisign({"-V", "-q", "-P", signer.public_key_line(), "-m", package.string(), "-x", sig.string()}), 0);

        // And the reference refuses what this build refuses.
        write_text(sig, signer.sign_file(package, {.algorithm = algorithm, .key_id = test::key_id_from_number(42)}));
        // Key, package and algorithm are the ones accepted above; only the key id in the signature
        // is now 42, so the refusal comes from the id.
        EXPECT_NE(run_minisign({"-V", "-q", "-p", pub.string(), "-m", package.string(), "-x", sig.string()}), 0);
    }
}

}  // namespace
}  // namespace lumacrest
