#!/usr/bin/env bash
# Serves the page for trying it, on this machine only: http://127.0.0.1:8026/ shows
# dist/kira-web (tools/package_web.sh makes it), or the site folder given. A file's
# pre-compressed copy beside it (FILE.br, FILE.gz) is sent instead to a browser that
# takes it, as the README tells other web servers to do.
#   tools/serve_web.sh [FOLDER [PORT]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$top/dist/kira-web}
port=${2:-8026}
if [ ! -f "$folder/index.html" ]; then
  echo "serve_web: $folder holds no page; run tools/package_web.sh first" >&2
  exit 1
fi
echo "kira in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 - "$folder" "$port" <<'PYTHON'
import http.server, os, sys

folder, port = sys.argv[1], int(sys.argv[2])
http.server.SimpleHTTPRequestHandler.extensions_map.update({'.wasm': 'application/wasm', '.js': 'text/javascript'})

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def send_head(self):
        # The plain file's type and headers, the compressed copy's bytes.
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        accepted = self.headers.get('Accept-Encoding', '')
        for encoding, suffix in (('br', '.br'), ('gzip', '.gz')):
            if encoding in accepted and os.path.isfile(path + suffix) and os.path.isfile(path):
                body = open(path + suffix, 'rb')
                self.send_response(200)
                self.send_header('Content-Type', self.guess_type(path))
                self.send_header('Content-Encoding', encoding)
                self.send_header('Content-Length', str(os.fstat(body.fileno()).st_size))
                self.send_header('Vary', 'Accept-Encoding')
                self.end_headers()
                return body
        return super().send_head()

with http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler) as server:
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PYTHON
