#!/usr/bin/env bash
# Runs the 32-bit Windows tests' programs under 32-bit Wine. Some kernels cannot run 32-bit
# programs at all (Wine's 32-bit loader then fails with "Exec format error") and nothing a script
# installs changes that. Whether this kernel can is found out once per test run, by the probe,
# which keeps the answer in a file; the programs are then run, or, where the kernel cannot, not
# started: the reason is printed on one line and the tests report themselves as skipped.
#
#   Wine32.sh probe ANSWER_FILE                 writes "yes" or "no" into ANSWER_FILE and says so
#   Wine32.sh run ANSWER_FILE PROGRAM [ARG...]  runs PROGRAM under Wine, or prints the reason
#
# ZRD_TEST_NO_32BIT=1 makes the probe answer "no" on a kernel that runs 32-bit programs, so that
# the skip path can be tried there (CI never sets it).
set -uo pipefail

readonly Loader32=/usr/lib/wine/wine
readonly Reason="this kernel cannot run 32-bit programs"

# Prints yes or no; fails when it cannot tell (32-bit Wine missing, or it fails some other way).
probe() {
  if [ "${ZRD_TEST_NO_32BIT:-}" = 1 ]; then
    echo no
    return 0
  fi
  if [ ! -x "${Loader32}" ]; then
    echo "Wine32.sh: ${Loader32} is missing; is wine32 installed?" >&2
    return 1
  fi
  local output status
  output=$("${Loader32}" --version 2>&1)
  status=$?
  if [ "${status}" -eq 0 ]; then
    echo yes
  elif [ "${status}" -eq 126 ] && [[ "${output}" == *"Exec format error"* ]]; then
    echo no
  else
    echo "Wine32.sh: ${Loader32} --version ended with ${status}: ${output}" >&2
    return 1
  fi
}

case "${1:-}" in
  probe)
    [ $# -eq 2 ] || { echo "usage: $0 probe ANSWER_FILE" >&2; exit 2; }
    answer=$(probe) || exit 1
    echo "${answer}" > "$2"
    if [ "${answer}" = yes ]; then echo "this kernel runs 32-bit programs"; else echo "${Reason}"; fi
    ;;
  run)
    [ $# -ge 3 ] || { echo "usage: $0 run ANSWER_FILE PROGRAM [ARG...]" >&2; exit 2; }
    # A test run alone, without its probe, finds out for itself.
    answer=$(cat "$2" 2>/dev/null || probe) || exit 1
    if [ "${answer}" != yes ]; then
      echo "${Reason}"
      exit 77
    fi
    shift 2
    exec wine "$@"
    ;;
  *)
    echo "usage: $0 probe ANSWER_FILE | run ANSWER_FILE PROGRAM [ARG...]" >&2
    exit 2
    ;;
esac
