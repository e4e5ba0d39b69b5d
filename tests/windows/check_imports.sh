#!/usr/bin/env bash
# Fails unless the executable imports only the system's own DLLs, so that
# bruntel.exe runs on a bare Windows: the C++ run-time and the threads
# library must be linked in.
#   check_imports.sh OBJDUMP EXE
set -euo pipefail

allowed=" KERNEL32.dll msvcrt.dll "
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [[ -z $dlls ]]; then
  echo "no import table read from $2"
  exit 1
fi
status=0
for dll in $dlls; do
  if [[ $allowed != *" $dll "* ]]; then
    echo "$2 needs $dll"
    status=1
  fi
done
echo "imports:" $dlls
exit $status
