#!/usr/bin/python3
"""The image gate against Pillow's full decode of the same files, side by side in one run.

Writes a noise PNG just under the 25 MiB input limit, a 4096x4096 JPEG, a 4096x4096 lossy WebP and a
lossless WebP just under the limit, then reports for each file the median time of the gate on bytes
already read, of reading the picked file plus the gate, and of Pillow's Image.open(path).load() (which
reads the file too), and the peak memory each takes over its starting point, measured in a fresh
process per file and decoder. The ratio compares reading plus the gate with Pillow. Timing goes in
rounds, our program and Pillow in turn, so that both meet the same load on a shared machine; with
--baseline a second build of the program (say, before a change) is timed in the same rounds.

    /usr/bin/python3 bench/compare_image_gate.py BUILD_DIR/bench/image_gate_bench [--baseline OTHER_BENCH]
        [--dir DIR] [--runs N] [--min-time SECONDS]

Debian's Pillow belongs to /usr/bin/python3, not to a python3 found elsewhere on PATH.
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

MAX_INPUT_BYTES = 26_214_400
SIDE = 4096
LOSSLESS_SIDE = 2896  # the textured image, cropped so that its lossless file stays under the limit

PILLOW_PEAK = r"""
import json, sys, time
from PIL import Image
Image.init()

def status_kib(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1

with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status_kib("VmRSS")
start = time.perf_counter()
im = Image.open(sys.argv[1])
im.load()
took = (time.perf_counter() - start) * 1000
print(json.dumps({"rss_before_kib": before, "peak_kib": status_kib("VmHWM"), "ms": took,
                  "mode": im.mode, "size": im.size}))
"""


def noise_png(path):
    """RGB noise hardly compresses: the largest square that stays under the input limit."""
    rng = random.Random(7)
    side = int((MAX_INPUT_BYTES * 0.995 / 3) ** 0.5)
    while True:
        Image.frombytes("RGB", (side, side), rng.randbytes(side * side * 3)).save(path, compress_level=1)
        if os.path.getsize(path) <= MAX_INPUT_BYTES:
            return
        side -= 16


def textured_image():
    """Gradients with grain: smooth areas and fine detail, like a photograph more than noise."""
    gradient = Image.linear_gradient("L").resize((SIDE, SIDE))
    grain = Image.effect_noise((SIDE, SIDE), 48)
    red = Image.blend(gradient, grain, 0.35)
    green = Image.blend(gradient.rotate(90), grain.rotate(180), 0.25)
    blue = Image.blend(gradient.rotate(45), grain.transpose(Image.Transpose.FLIP_LEFT_RIGHT), 0.45)
    return Image.merge("RGB", (red, green, blue))


def write_files(folder):
    paths = {
        "png": os.path.join(folder, "noise.png"),
        "jpeg": os.path.join(folder, "textured_4096.jpg"),
        "webp": os.path.join(folder, "textured_4096.webp"),
        "webp_lossless": os.path.join(folder, f"textured_{LOSSLESS_SIDE}_lossless.webp"),
    }
    noise_png(paths["png"])
    image = textured_image()
    image.save(paths["jpeg"], quality=90)
    image.save(paths["webp"], quality=80)
    # The fastest lossless method: the decoder's memory does not depend on the encoder's effort.
    image.crop((0, 0, LOSSLESS_SIDE, LOSSLESS_SIDE)).save(paths["webp_lossless"], lossless=True, method=0)
    return paths


def pillow_round(path, min_time):
    """The mean time of Pillow's full decode over at least min_time seconds, like one benchmark run."""
    count, start = 0, time.perf_counter()
    while True:
        Image.open(path).load()
        count += 1
        elapsed = time.perf_counter() - start
        if elapsed >= min_time:
            return elapsed * 1000 / count


def bench_round(bench, paths, min_time, gate, read_and_gate):
    out = subprocess.run(
        [bench, "--benchmark_format=json", f"--benchmark_min_time={min_time}", *paths],
        check=True, capture_output=True, text=True).stdout
    for entry in json.loads(out)["benchmarks"]:
        name = entry["run_name"].removesuffix("/real_time")
        if name.startswith("BM_ImageGate/"):
            gate[name.removeprefix("BM_ImageGate/")].append(entry["real_time"])
        elif name.startswith("BM_ReadAndGate/"):
            read_and_gate[name.removeprefix("BM_ReadAndGate/")].append(entry["real_time"])


def time_side_by_side(benches, paths, runs, min_time):
    """Rounds of one process of each benchmark program (every file, the gate alone and reading plus
    the gate) followed by Pillow on every file, so that all meet the same machine load. Answers the
    medians over the rounds: (gate, read and gate) for each program, and Pillow's."""
    for path in paths:
        Image.open(path).load()  # warm the page cache and the plugins
    ours = [({path: [] for path in paths}, {path: [] for path in paths}) for _ in benches]
    pillow = {path: [] for path in paths}
    for _ in range(runs):
        for bench, (gate, read_and_gate) in zip(benches, ours):
            bench_round(bench, paths, min_time, gate, read_and_gate)
        for path in paths:
            pillow[path].append(pillow_round(path, min_time))
    median = lambda samples: {path: statistics.median(times) for path, times in samples.items()}
    return [(median(gate), median(read_and_gate)) for gate, read_and_gate in ours], median(pillow)


def peak_of(command):
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def mib(kib):
    return kib / 1024


def print_table(bench, paths, gate_ms, read_gate_ms, pillow_ms):
    print(f"{bench}:")
    header = (f"{'file':<30}{'bytes':>10}{'pixels':>11}{'dec MiB':>8}"
              f"{'gate ms':>9}{'read+gate':>10}{'Pillow ms':>10}{'ratio':>7}"
              f"{'gate MiB':>9}{'x dec':>7}{'r+g MiB':>9}{'x dec':>7}{'Pillow MiB':>11}{'x dec':>7}")
    print(header)
    for path in paths:
        with Image.open(path) as im:
            width, height = im.size
            channels = len(im.getbands())
        decoded_mib = width * height * channels / 2**20
        ours = peak_of([bench, "--peak", path])
        if not ours["ok"]:
            sys.exit(f"{path}: the gate refused it: {ours['message']}")
        ours_read = peak_of([bench, "--peak-read", path])
        pillow = peak_of([sys.executable, "-c", PILLOW_PEAK, path])
        gate_extra = mib(ours["peak_kib"] - ours["rss_before_kib"])
        read_extra = mib(ours_read["peak_kib"] - ours_read["rss_before_kib"])
        pillow_extra = mib(pillow["peak_kib"] - pillow["rss_before_kib"])
        ratio = read_gate_ms[path] / pillow_ms[path]
        print(f"{os.path.basename(path):<30}{os.path.getsize(path):>10}{f'{width}x{height}':>11}"
              f"{decoded_mib:>8.1f}{gate_ms[path]:>9.1f}{read_gate_ms[path]:>10.1f}{pillow_ms[path]:>10.1f}"
              f"{ratio:>7.2f}{gate_extra:>9.1f}{gate_extra / decoded_mib:>7.2f}{read_extra:>9.1f}"
              f"{read_extra / decoded_mib:>7.2f}{pillow_extra:>11.1f}{pillow_extra / decoded_mib:>7.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", help="path of the image_gate_bench program")
    parser.add_argument("--baseline", help="another build of the program, timed in the same rounds")
    parser.add_argument("--dir", help="where to write the images (a temporary folder by default)")
    parser.add_argument("--runs", type=int, default=7, help="rounds of timing")
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds each timing in a round lasts")
    args = parser.parse_args()

    folder = args.dir or tempfile.mkdtemp(prefix="image_gate_bench_")
    os.makedirs(folder, exist_ok=True)
    paths = list(write_files(folder).values())
    benches = [args.bench] + ([args.baseline] if args.baseline else [])
    ours, pillow_ms = time_side_by_side(benches, paths, args.runs, args.min_time)

    print(f"images in {folder}; times are medians of {args.runs} rounds, each the mean over at least "
          f"{args.min_time} s, ours and Pillow's taken in turn; memory is the peak over the starting resident "
          "size (for the gate alone the start already holds the file's bytes)")
    for bench, (gate_ms, read_gate_ms) in zip(benches, ours):
        print_table(bench, paths, gate_ms, read_gate_ms, pillow_ms)
    print("dec MiB = width x height x the file's channels at 8 bits; ratio = read+gate ms / Pillow ms; "
          "x dec = memory / dec MiB")


if __name__ == "__main__":
    main()
