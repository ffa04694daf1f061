#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the project differs from what clang-format makes of
# it with the committed .clang-format. Run by the test command (ctest's "formatting" test).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | sort)
# One run over every file; each difference is reported as "FILE:LINE:COLUMN: warning: ...".
if ! report="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)"; then
  echo "not formatted (run clang-format -i on them):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: \(warning\|error\)' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "all ${#files[@]} files formatted"
