#!/usr/bin/env bash
# Checks the manifests beside this script offline, as far as that goes without a cluster:
#   1. kubectl kustomize (Debian's kubernetes-client) builds them into one set;
#   2. kubectl apply --dry-run=client is tried: it asks a cluster's API which kinds exist, so
#      with none it can only say that it could not;
#   3. check_manifests.py checks each object against the API types of Debian's Kubernetes
#      Python client (python3-kubernetes) and what ties them together and to the drain.
# Exits 1 when 1 or 3 finds a problem. Runs as root to install what is missing. Debian's
# kubectl is unpacked beside another kubectl already on the machine, never over it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=kubernetes/check.sh
# shellcheck source=deploy/lib.sh
. "$here/../lib.sh"

install_missing python3-kubernetes python3-yaml
kubectl=/usr/bin/kubectl
if ! dpkg-query -W -f='${Status}' kubernetes-client 2>/dev/null | grep -q 'ok installed'; then
  if [ -e /usr/bin/kubectl ]; then
    # Another package's kubectl (a cloud SDK's, say): Debian's goes into a folder of its own.
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/sorane/kubernetes-client
    kubectl=$cache/usr/bin/kubectl
    if [ ! -x "$kubectl" ]; then
      mkdir -p "$cache"
      (cd "$cache" && apt-get download -q kubernetes-client >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null && apt-get download -q kubernetes-client >/dev/null 2>&1; })
      dpkg -x "$cache"/kubernetes-client_*.deb "$cache"
      rm -f "$cache"/kubernetes-client_*.deb
    fi
  else
    install_missing kubernetes-client
  fi
fi
echo "kubectl: $("$kubectl" version --client --short 2>/dev/null || "$kubectl" version --client)"

status=0
if "$kubectl" kustomize "$here" >/dev/null; then
  echo "1. kubectl kustomize: the four manifests build into one set"
else
  echo "1. kubectl kustomize: FAILED"
  status=1
fi

out=$("$kubectl" apply --dry-run=client -f "$here" 2>&1) || true
echo "2. kubectl apply --dry-run=client (it needs a cluster's API): ${out%%$'\n'*}"

files=()
for f in "$here"/*.yaml; do
  [ "$(basename "$f")" = kustomization.yaml ] || files+=("$f")
done
if summary=$(/usr/bin/python3 "$here/check_manifests.py" "${files[@]}"); then
  echo "3. check_manifests.py: $summary"
else
  echo "3. check_manifests.py: FAILED"
  status=1
fi
exit "$status"
