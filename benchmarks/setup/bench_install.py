#!/usr/bin/env python3
# Installing 200 files of 1 MB with the headless `setup`, against bench_install_baseline (zlib
# alone inflating the same streams of the same setup data and writing the files).
#
# Run from the source folder after building (a Release or RelWithDebInfo build):
#   cmake --build build --target setup mksetup bench_install_baseline
#   python3 benchmarks/setup/bench_install.py [--build build] [--cpu 2] [--runs 7]
# Both are run in the same invocation, alternately, pinned to one core with taskset; it prints
# the median wall time of each and their ratio (setup / baseline).
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES = 200
FILE_SIZE = 1024 * 1024


def program_like_pool(size):
    """Runs of words and numbers with some noise, packing about 3:1 (as bench_storedblock)."""
    rng = random.Random(42)
    words = [b"Zuv", "spojení".encode(), b"impuls", b"tarif", b"0x7fff", b"Entry.dat", b"mov eax,",
             b"\r\n", b"    ", b"Status", b"{app}\\", b"0123456789"]
    parts, length = [], 0
    while length < size:
        r = rng.getrandbits(32)
        piece = bytes([(r >> 8) & 0xFF]) if r % 7 == 0 else words[(r >> 4) % 12]
        parts.append(piece)
        length += len(piece)
    return b"".join(parts)[:size]


def make_media(work, mksetup):
    sources = os.path.join(work, "sources")
    os.makedirs(sources)
    pool = program_like_pool(4 * FILE_SIZE)
    lines = ["[Setup]", "ProductTitle = Bench", "VersionedTitle = Bench 1.0", "DefaultTargetDir = C:\\Bench",
             "HeaderFlags = CreateTargetDir NoFolderExistsWarning", ""]
    for n in range(FILES):
        start = (n * 7919 * 13) % (len(pool) - FILE_SIZE)
        with open(os.path.join(sources, "f%03d.bin" % n), "wb") as f:
            f.write(pool[start:start + FILE_SIZE])
        lines += ["[File]", "TargetName = {app}\\f%03d.bin" % n, "Source = sources/f%03d.bin" % n, ""]
    description = os.path.join(work, "bench.txt")
    with open(description, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    media = os.path.join(work, "media")
    subprocess.run([mksetup, description, media], check=True, stdout=subprocess.DEVNULL)
    return sources, media


def timed(command, env=None):
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (result.returncode, " ".join(command), result.stderr.decode()))
    return elapsed


def run_setup(work, media, setup, cpu):
    root = os.path.join(work, "machine")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "setup"))
    with open(os.path.join(root, "setup", "system.ini"), "w") as f:
        f.write("[System]\nModuleFileName=D:\\SETUP.EXE\n[Drives]\nD=%s\n" % media)
    answers = os.path.join(work, "answers.txt")
    with open(answers, "w", encoding="utf-8") as f:
        f.write("Vítejte\tOK\nVyberte cílový adresář\tC:\\Bench\nInstalace je připravena\tOK\n")
    env = dict(os.environ, ZUV_PLATFORM_ROOT=root, ZUV_ANSWERS=answers, ZUV_JOURNAL=os.path.join(work, "journal.txt"),
               QT_QPA_PLATFORM="offscreen")
    elapsed = timed(["taskset", "-c", str(cpu), setup], env)
    return elapsed, os.path.join(root, "setup", "drives", "C", "Bench")


def run_baseline(work, media, baseline, cpu):
    out = os.path.join(work, "baseline")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return timed(["taskset", "-c", str(cpu), baseline, os.path.join(media, "SETUP.1"), out]), out


def same_files(sources, folder):
    for n in (0, FILES // 2, FILES - 1):
        with open(os.path.join(sources, "f%03d.bin" % n), "rb") as a, open(os.path.join(folder, "f%03d.bin" % n), "rb") as b:
            if a.read() != b.read():
                sys.exit("f%03d.bin differs in %s" % (n, folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build")
    parser.add_argument("--cpu", type=int, default=2)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    binaries = os.path.join(args.build, "bin")
    setup, mksetup, baseline = (os.path.abspath(os.path.join(binaries, n))
                                for n in ("setup", "mksetup", "bench_install_baseline"))
    with tempfile.TemporaryDirectory(prefix="bench-install-") as work:
        sources, media = make_media(work, mksetup)
        times_setup, times_baseline = [], []
        for _ in range(args.runs):
            t, folder = run_setup(work, media, setup, args.cpu)
            same_files(sources, folder)
            times_setup.append(t)
            t, folder = run_baseline(work, media, baseline, args.cpu)
            same_files(sources, folder)
            times_baseline.append(t)
        s, b = statistics.median(times_setup), statistics.median(times_baseline)
        print("install %d files of 1 MB, median of %d, core %d" % (FILES, args.runs, args.cpu))
        print("  setup (headless)        %8.1f ms" % (s * 1000))
        print("  zlib baseline (C)       %8.1f ms" % (b * 1000))
        print("  ratio setup / baseline  %8.2f" % (s / b))


if __name__ == "__main__":
    main()
