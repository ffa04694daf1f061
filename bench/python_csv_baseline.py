#!/usr/bin/env python3
"""Python's csv.reader (C-coded) on the same spreadsheet text as the table parser, in the same run.

Usage: python3 bench/python_csv_baseline.py build/bench/convert_bench

Runs the parser's spreadsheet benchmarks, which write their generated inputs to a temporary
folder, then reads each input with csv.reader(delimiter="\\t"), and prints both speeds in MB/s
(10^6 bytes of UTF-8 per second of CPU time).
"""

import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import time


def csv_reader_seconds(text, repeats=7):
    """The best of several runs: csv.reader over text already decoded, every row materialised."""
    best = float("inf")
    for _ in range(repeats):
        start = time.process_time()
        rows = list(csv.reader(io.StringIO(text), delimiter="\t"))
        best = min(best, time.process_time() - start)
        assert len(rows) > 1
    return best


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run(
            [sys.argv[1], "--benchmark_filter=spreadsheetTSV", "--benchmark_format=json",
             "--benchmark_min_time=0.5"],
            env=dict(os.environ, BRIMLA_BENCH_INPUT_DIR=folder),
            check=True, capture_output=True, text=True)
        parser = {}
        for benchmark in json.loads(result.stdout)["benchmarks"]:
            size = int(benchmark["name"].rsplit("/", 1)[1])
            seconds = benchmark["cpu_time"] / 1000.0  # reported in milliseconds
            parser[size] = size / seconds / 1e6

        print(f"{'bytes':>9}  {'TableParser::parse':>18}  {'csv.reader':>10}")
        for size in sorted(parser):
            with open(os.path.join(folder, f"spreadsheet-{size}.txt"), encoding="utf-8") as file:
                text = file.read()
            baseline = len(text.encode("utf-8")) / csv_reader_seconds(text) / 1e6
            print(f"{size:>9}  {parser[size]:>13.0f} MB/s  {baseline:>5.0f} MB/s")


if __name__ == "__main__":
    main()
