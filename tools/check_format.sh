#!/bin/sh
# Checks that the C++ sources keep the layout of .clang-format: prints the
# files that clang-format would change and exits with 1 when there is one.
# Without clang-format it exits with 77 (a skipped test), or with 1 when
# CI=true, where it is always installed. To format a file: clang-format -i FILE.
cd "$(dirname "$0")/.." || exit 1
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed (tools/deps.sh installs it)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
# --dry-run names each place that would change (file:line) on standard error.
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs clang-format --dry-run --Werror
