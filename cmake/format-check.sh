#!/bin/sh
# Usage: format-check.sh SOURCE_DIR CLANG_FORMAT
# Fails when a tracked C++ file differs from what clang-format makes of it with the
# repository's .clang-format; 77 (skipped) where clang-format or the git checkout is missing.
src=$1
tool=$2
if [ -z "$tool" ] || [ ! -x "$tool" ]; then
  echo "format_check: clang-format is not installed"
  exit 77
fi
if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format_check: $src is not a git checkout"
  exit 77
fi
cd "$src" || exit 1
git ls-files -z -- '*.h' '*.cpp' | xargs -0 "$tool" --dry-run --Werror
