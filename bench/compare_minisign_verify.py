#!/usr/bin/python3
"""A package's signature check against sha512sum of the same 50 MiB file, side by side in one run.

Runs minisign_verify_bench in interleaved repetitions (every benchmark once per round, in a random
order, so that all meet the same load on a shared machine) and prints the median time and
throughput of each, and each one's ratio to sha512sum.

    /usr/bin/python3 bench/compare_minisign_verify.py BUILD_DIR/bench/minisign_verify_bench [--rounds N]
"""

import argparse
import json
import statistics
import subprocess
import sys

BASELINE = "BM_Sha512sum"
MIB = 1 << 20


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    run = subprocess.run([args.bench, "--benchmark_format=json", f"--benchmark_repetitions={args.rounds}",
                          "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.5"],
                         capture_output=True, text=True, check=True)
    times: dict[str, list[float]] = {}
    rates: dict[str, list[float]] = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/")[0]
        times.setdefault(name, []).append(b["real_time"])
        rates.setdefault(name, []).append(b["bytes_per_second"] / MIB)
    if BASELINE not in times:
        print(f"compare_minisign_verify: no {BASELINE} in the results", file=sys.stderr)
        return 1
    baseline = statistics.median(times[BASELINE])
    print(f"{'benchmark':<22}{'median ms':>11}{'MiB/s':>9}{'x sha512sum':>13}")
    for name in times:
        median = statistics.median(times[name])
        print(f"{name:<22}{median:>11.1f}{statistics.median(rates[name]):>9.0f}{median / baseline:>13.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
