// Checking an update package's signature against hashing the same file with coreutils.
//
//   minisign_verify_bench [benchmark flags]
//
// A 50 MiB file of random bytes is signed once with a key made for the run, prehashed (as a
// release is signed) and legacy. The prehashed check streams the file through BLAKE2b-512 and
// verifies two Ed25519 signatures; the legacy one reads the file into memory and verifies over
// all of it. sha512sum and b2sum read and hash the same file in a process of their own (the
// process start is part of their time, about a millisecond). Everything reads from the page cache
// after the first round. bench/compare_minisign_verify.py runs this in interleaved rounds and
// prints the ratio to sha512sum.
#include "updater/minisign.h"

#include "support/minisign_signer.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace lumacrest;

constexpr std::size_t kPackageBytes = 50u << 20;

struct Package {
    test::TempDir dir;
    std::filesystem::path path = dir / "lumacrest-0.2.0.tar.gz";
    test::MinisignSigner signer;
    MinisignPublicKey key;
    MinisignSignature prehashed;
    MinisignSignature legacy;

    Package() {
        std::vector<std::uint64_t> words(kPackageBytes / sizeof(std::uint64_t));
        std::mt19937_64 rng(50);
        for (auto& w : words) w = rng();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kPackageBytes));
        key = *parse_minisign_public_key(signer.public_key_setting());
        prehashed = *parse_minisign_signature(test::signature_setting(signer.sign_file(path)));
        legacy = *parse_minisign_signature(
            test::signature_setting(signer.sign_file(path, {.algorithm = MinisignAlgorithm::Legacy})));
    }
};

const Package& package() {
    static const Package made;
    return made;
}

void verify(benchmark::State& state, const MinisignSignature& signature) {
    const auto& p = package();
    for (auto _ : state) {
        auto verified = verify_minisign_file(p.path, signature, p.key, kPackageBytes);
        if (!verified) {
            state.SkipWithError(verified.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(verified);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void BM_VerifyPrehashed(benchmark::State& state) { verify(state, package().prehashed); }
void BM_VerifyLegacy(benchmark::State& state) { verify(state, package().legacy); }

// Runs a coreutils hasher on the package, its output discarded.
void hash_with(benchmark::State& state, const char* program) {
    std::string path = package().path.string();
    std::string name = program;
    char* argv[] = {name.data(), path.data(), nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((std::string(program) + " failed").c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void BM_Sha512sum(benchmark::State& state) { hash_with(state, "/usr/bin/sha512sum"); }
void BM_B2sum(benchmark::State& state) { hash_with(state, "/usr/bin/b2sum"); }

// Real time throughout: the hashers' work is done in their own processes.
BENCHMARK(BM_VerifyPrehashed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyLegacy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha512sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_B2sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
