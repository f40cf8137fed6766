#!/usr/bin/env bash
# Makes a throwaway CA and a server certificate for localhost / 127.0.0.1 in the given folder:
# ca.pem, ca.key, server.pem, server.key. A second, untrusted CA signs other.pem / other.key,
# and wrongname.pem / wrongname.key name another host, for the negative cases.
set -euo pipefail
out=${1:?folder}
mkdir -p "$out"
cd "$out"
[ -f server.pem ] && [ -f wrongname.pem ] && [ -f other.pem ] && exit 0

mkca() { # name
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 3650 \
    -subj "/CN=QENTA Test $1" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
mkcert() { # name ca san
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days 3650 \
    -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
mkca ca
mkca otherca
mkcert server ca "DNS:localhost,IP:127.0.0.1"
mkcert wrongname ca "DNS:wrong.example"
mkcert other otherca "DNS:localhost,IP:127.0.0.1"
