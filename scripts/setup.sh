#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format-14
  qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libssl-dev libcurl4-openssl-dev libldap-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libjpeg-dev libavformat-dev libavcodec-dev libavutil-dev ffmpeg
  postgresql postgresql-contrib
  slapd ldap-utils python3-aiosmtpd libldap-dev libfreexl-dev libreoffice-calc-nogui
  openssl libopencv-dev imagemagick
  xvfb xauth poppler-utils fonts-dejavu-core fonts-liberation2 fonts-noto-cjk
  xdotool openbox x11-utils xclip sqlite3 strace
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
