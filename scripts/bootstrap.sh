#!/usr/bin/env bash
# Installs what building, running and testing Varnek POS needs on Debian 12.
# Idempotent and quick when everything is already there. Arguments name further packages
# that only some scripts need (scripts/tidy.sh asks for clang-tidy).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-dev
  libsqlite3-dev
  # PBKDF2 of stored passwords and PINs
  libssl-dev
  # authorities that https verifies against; the openssl tool signs the test servers' certificates
  ca-certificates openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core dbus-daemon
  # the shops' time zone (Africa/Casablanca) for date tests
  tzdata
  # locale data and plural rules; fonts copied into the program's resources come from
  # these, and the PDF tests read documents back with poppler's tools
  libicu-dev fonts-noto-core fonts-inter poppler-utils
  # the icon font (Material Icons, drawn by name through its ligatures), copied into resources
  fonts-material-design-icons-iconfont
  # Qt's own texts (its dialogs' and pickers' buttons) in Arabic and French
  qt6-translations-l10n
  # the print dialog (Qt Print Support, in qt6-base-dev) hands printers pictures of a PDF's
  # pages drawn by Poppler
  libpoppler-qt6-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
