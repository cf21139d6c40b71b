import { createReadStream, statSync } from 'node:fs'
import path from 'node:path'
import type { Plugin } from 'vite'

const kContentTypes: Record<string, string> = {
  '.json': 'application/json',
  '.png': 'image/png',
  '.webp': 'image/webp',
}

// `vite preview` serves only the build output, which holds no built-in files (the studio embeds
// them from resources/builtin), so the preview answers /builtin/… from the public folder itself,
// as the dev server does.
export function serveBuiltinInPreview(): Plugin {
  return {
    name: 'lumacrest-builtin-preview',
    configurePreviewServer(server) {
      const builtinRoot = path.join(server.config.publicDir, 'builtin')
      server.middlewares.use((request, response, next) => {
        const file = builtinFileOf(builtinRoot, request.url ?? '')
        if (!file) return next()
        response.setHeader('Content-Type', kContentTypes[path.extname(file)] ?? 'application/octet-stream')
        createReadStream(file).pipe(response)
      })
    },
  }
}

function builtinFileOf(builtinRoot: string, url: string): string | null {
  const pathname = url.split('?')[0]
  if (!pathname.startsWith('/builtin/')) return null
  let relative: string
  try {
    relative = decodeURIComponent(pathname.slice('/builtin/'.length))
  } catch {
    return null
  }
  const file = path.resolve(builtinRoot, relative)
  if (!file.startsWith(builtinRoot + path.sep)) return null
  try {
    return statSync(file).isFile() ? file : null
  } catch {
    return null
  }
}
