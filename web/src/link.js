// Links to a recorded run: the recorded script (its header names the program, the a000
// version and the settings) deflated and in base64url, in the page address's fragment
// after "#replay=". No server keeps anything.

export const linkPrefix = '#replay=';

async function through(bytes, stream) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

function toBase64url(bytes) {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('not base64url');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The fragment of a link to the run the script records.
export async function linkFragment(script) {
  return linkPrefix + toBase64url(await through(new TextEncoder().encode(script), new CompressionStream('deflate')));
}

// The script in a link's fragment, and the program its header names. Throws an Error
// whose message is one line for the page when the fragment is damaged or truncated.
export async function scriptOfFragment(fragment) {
  const damaged = (why) => new Error(`This link is damaged or cut short (${why}); nothing was run.`);
  let bytes;
  try {
    bytes = fromBase64url(fragment.slice(linkPrefix.length));
  } catch {
    throw damaged('its text is not base64url');
  }
  let script;
  try {
    script = new TextDecoder('utf-8', { fatal: true }).decode(await through(bytes, new DecompressionStream('deflate')));
  } catch {
    throw damaged('it does not inflate');
  }
  const program = /^# program: (\S+)$/m.exec(script.split('\n', 3).join('\n'));
  if (!script.startsWith('# a000 input script\n') || !program)
    throw damaged('it holds no recorded a000 run');
  return { program: program[1], script };
}
