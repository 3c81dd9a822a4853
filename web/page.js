// The page around the planner: starts the program (tarvik.js, built with Emscripten), shows its
// screen on the canvas, hands it the keys typed into the canvas or on the buttons, turns the files
// it writes into downloads, keeps its routing parameters in the browser's storage, and says when it
// has ended.
//
// URL parameters: keys=SCRIPT runs a key script (the syntax of the native --keys option) with the
// screen at scale 1 in the top-left corner and nothing else on the page, and sets the document's
// title to "tarvik: done" when the program has ended after it ("tarvik: failed (status N)" when
// it ended otherwise); scale=N shows each screen pixel as N x N pixels.
//
// window.tarvikPage tells a test or a benchmark how the page stands (see `page` below).
'use strict';

(function () {
  const DATA_DIR = '/tarvik/data';
  const PARAMS_FILE = DATA_DIR + '/params.ra';
  const OUTPUT_DIR = '/files';          // the program's working directory: its route files
  const PRINTER_DIR = '/printer';
  const PRINTER_FILE = PRINTER_DIR + '/lpt1';
  const STORAGE_KEY = 'tarvik.params.ra';

  const query = new URLSearchParams(window.location.search);
  const keyScript = query.get('keys');
  const scripted = keyScript !== null;
  const scaleAsked = parseInt(query.get('scale') || '', 10);

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const listing = document.getElementById('listing');
  const downloads = document.getElementById('downloads');

  // What a test or a benchmark reads. Times are milliseconds since the page started loading.
  const page = {
    running: false,     // a program runs
    waiting: false,     // it waits for a key and none is queued
    status: null,       // its exit status once it has ended
    presents: 0,        // pictures shown
    titleShownAt: null, // when the first picture (the title screen) was shown
    startedAt: null,    // when the program's main began
    endedAt: null,      // when it ended
    keyToPresent: [],   // per key handed to a waiting program: until its next picture is shown
    keyToFrame: [],     // ... until the browser's next frame after that picture
    downloads: [],      // files offered: {name, size}
    messages: [],       // the program's output lines
  };
  window.tarvikPage = page;

  if (scripted) document.body.classList.add('scripted');

  // ---- The screen -------------------------------------------------------------------------------

  // Whole device pixels per screen pixel, so that every pixel stays sharp: scale=N asks for N CSS
  // pixels (as near as whole device pixels allow); otherwise as many as the window's width and
  // height allow, up to 3 CSS pixels, and at least one device pixel (on a small phone screen of
  // two or three device pixels per CSS pixel the whole screen then fits).
  function applyScale() {
    const ratio = window.devicePixelRatio || 1;
    let device;
    if (scaleAsked >= 1) {
      device = Math.max(1, Math.round(scaleAsked * ratio));
    } else if (scripted) {
      device = Math.max(1, Math.round(ratio));
    } else {
      const across = Math.floor((document.body.clientWidth - 32) * ratio / canvas.width);
      const down = Math.floor((window.innerHeight - 48) * ratio / canvas.height);
      device = Math.max(1, Math.min(Math.round(3 * ratio), across, down));
    }
    canvas.style.width = (canvas.width * device / ratio) + 'px';
    canvas.style.height = (canvas.height * device / ratio) + 'px';
  }
  window.addEventListener('resize', applyScale);
  applyScale();

  // ---- Files the program writes -----------------------------------------------------------------

  function bytesToBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  }

  function base64ToBytes(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  // The listing files are ISO 8859-1 with CR LF line ends and a form feed at the end of a page.
  function listingText(bytes) {
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return s.replace(/\r\n/g, '\n').replace(/\f/g, '\n');
  }

  function offerDownload(name, bytes) {
    const type = /\.png$/i.test(name) ? 'image/png' : 'text/plain';
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name + ' (' + bytes.length + ' bytes)';
    const item = document.createElement('li');
    item.appendChild(link);
    downloads.appendChild(item);
    page.downloads.push({ name, size: bytes.length });
    if (type === 'text/plain') listing.textContent = listingText(bytes);
    link.click();
  }

  // ---- One run of the program -------------------------------------------------------------------

  let run = null;  // the running program's record

  function startProgram() {
    ended.hidden = true;
    page.running = true;
    page.waiting = false;
    page.status = null;
    page.messages = [];  // the end line quotes this run's last words, not an earlier run's

    const keys = [];          // DOS keys typed and not yet taken
    let wake = null;          // resumes the program waiting for a key
    let closing = false;      // the page is going away: the program is to end
    let keyTime = null;       // when the key now being handled was typed
    const offered = new Map();
    let printedBytes = 0;
    let printJobs = 0;
    const keyCodes = new Map();

    const module = {
      arguments: ['--display=window', '--printer=' + PRINTER_FILE, DATA_DIR]
          .concat(scripted ? ['--keys=' + keyScript] : []),
      thisProgram: '/tarvik/tarvik',
      print: (line) => { page.messages.push(line); console.log(line); },
      printErr: (line) => { page.messages.push(line); console.warn(line); },
      preRun: [() => {
        module.FS.mkdir(OUTPUT_DIR);
        module.FS.mkdir(PRINTER_DIR);
        module.FS.chdir(OUTPUT_DIR);
      }],
      onRuntimeInitialized: () => {
        restoreParams();
        page.startedAt = performance.now();
      },
      onExit: (status) => finish(status),
      onAbort: (what) => finish('stopped: ' + what),
      // How the runtime leaves the program: after onExit at its end, or with what escaped it (a
      // C++ exception that nothing catches arrives as its number), which the runtime keeps to itself.
      quit: (status, reason) => {
        if (!(reason && reason.name === 'ExitStatus')) {
          finish('stopped: ' + (typeof reason === 'number' ? 'an exception nothing caught' : reason));
        }
        throw reason;
      },
      tarvikHost: {
        present,
        takeKey: () => (keys.length ? keys.shift() : (closing ? -1 : 0)),
        waitKey: (resume) => {
          wake = resume;
          page.waiting = true;
          if (closing) closeNow();
        },
        idle: offerFiles,
        encodePng,
      },
    };
    run = { module, typeKey, close: closeNow, fail: (what) => finish('stopped: ' + what) };

    function present(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        applyScale();
      }
      context.putImageData(new ImageData(rgba, width, height), 0, 0);
      const now = performance.now();
      if (page.titleShownAt === null) page.titleShownAt = now;
      ++page.presents;
      if (keyTime !== null) {
        const typed = keyTime;
        keyTime = null;
        page.keyToPresent.push(now - typed);
        requestAnimationFrame((frameTime) => page.keyToFrame.push(Math.max(frameTime, now) - typed));
      }
    }

    function encodePng(rgba, width, height) {
      const c = document.createElement('canvas');
      c.width = width;
      c.height = height;
      c.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
      const url = c.toDataURL('image/png');
      return base64ToBytes(url.slice(url.indexOf(',') + 1));
    }

    // The DOS key of a KeyboardEvent.key, through the program's own table (0: not a key of it).
    function dosKey(name) {
      if (keyCodes.has(name)) return keyCodes.get(name);
      const bytes = new TextEncoder().encode(name);
      const p = module._malloc(bytes.length + 1);
      module.HEAPU8.set(bytes, p);
      module.HEAPU8[p + bytes.length] = 0;
      const code = module._tarvik_dos_key(p);
      module._free(p);
      keyCodes.set(name, code);
      return code;
    }

    // Queues the key; a waiting program takes it at once. True when it is a key of the program.
    function typeKey(name, typedAt) {
      if (!page.running || !module._tarvik_dos_key) return false;
      const code = dosKey(name);
      if (!code) return false;
      if (scripted) return true;  // the script is the keyboard
      keys.push(code);
      if (wake) {
        const resume = wake;
        wake = null;
        page.waiting = false;
        keyTime = typedAt;
        resume(keys.shift());
      }
      return true;
    }

    function closeNow() {
      closing = true;
      if (wake) {
        const resume = wake;
        wake = null;
        resume(-1);
      }
    }

    function openForWriting(path) {
      return (module.FS.streams || []).some((s) => s && s.path === path && (s.flags & 3) !== 0);
    }

    // Offers each file written into the working directory since the last look, and what the
    // printer has printed since then.
    function offerFiles() {
      const FS = module.FS;
      for (const name of FS.readdir(OUTPUT_DIR)) {
        const path = OUTPUT_DIR + '/' + name;
        if (name === '.' || name === '..' || openForWriting(path)) continue;
        const st = FS.stat(path);
        if (!FS.isFile(st.mode)) continue;
        const stamp = st.ino + ':' + st.mtime.getTime() + ':' + st.size;
        if (offered.get(name) === stamp) continue;
        offered.set(name, stamp);
        offerDownload(name, FS.readFile(path));
      }
      if (FS.analyzePath(PRINTER_FILE).exists) {
        const printed = FS.readFile(PRINTER_FILE);
        if (printed.length > printedBytes) {
          offerDownload('tarvik-print-' + (++printJobs) + '.txt', printed.slice(printedBytes));
          printedBytes = printed.length;
        }
      }
    }

    // The routing parameters of an earlier visit replace the packaged ones (when they are whole).
    function restoreParams() {
      let stored = null;
      try {
        stored = window.localStorage.getItem(STORAGE_KEY);
      } catch (e) {
        return;  // no storage in this browser: the packaged parameters
      }
      if (!stored) return;
      try {
        const bytes = base64ToBytes(stored);
        if (bytes.length === module.FS.stat(PARAMS_FILE).size) module.FS.writeFile(PARAMS_FILE, bytes);
      } catch (e) {
        console.warn('tarvik: the stored routing parameters are unreadable; using the packaged ones');
      }
    }

    function saveParams() {
      try {
        window.localStorage.setItem(STORAGE_KEY, bytesToBase64(module.FS.readFile(PARAMS_FILE)));
      } catch (e) {
        console.warn('tarvik: the routing parameters could not be kept: ' + e);
      }
    }

    function finish(status) {
      if (run === null || run.module !== module || !page.running) return;
      page.running = false;
      page.waiting = false;
      page.status = status;
      page.endedAt = performance.now();
      try {
        if (status === 0) saveParams();
        offerFiles();
      } catch (e) {
        console.warn('tarvik: ' + e);
      }
      let text = 'Tarvik has ended';
      if (status !== 0) {
        text += typeof status === 'number' ? ' (status ' + status + ')' : ' (' + status + ')';
        const last = page.messages.filter((m) => m.trim() !== '').slice(-2).join(' ');
        if (last) text += ': ' + last;
      }
      endedText.textContent = text;
      ended.hidden = false;
      statusLine.textContent = '';
      if (scripted) {
        document.title = status === 0 ? 'tarvik: done' : 'tarvik: failed (status ' + status + ')';
      }
    }

    statusLine.textContent = 'Loading ...';
    if (typeof createTarvik !== 'function') {
      finish('tarvik.js could not be loaded');
      return;
    }
    createTarvik(module).then(() => showFocus(), (e) => finish('could not start: ' + e));
  }

  // ---- Keys -------------------------------------------------------------------------------------

  function showFocus() {
    if (!page.running) return;
    statusLine.textContent = document.activeElement === canvas || document.activeElement === typing
      ? 'Type on the keyboard, or use the keys below.'
      : 'Select the screen to type.';
  }

  canvas.addEventListener('keydown', (e) => {
    // Shortcuts with Ctrl, Alt or the command key stay the browser's (AltGr, which some systems
    // report as Ctrl+Alt, types characters).
    if (e.isComposing || e.metaKey || e.ctrlKey !== e.altKey) return;
    if (run && run.typeKey(e.key, e.timeStamp)) e.preventDefault();
  });
  canvas.addEventListener('focus', showFocus);
  canvas.addEventListener('blur', showFocus);
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // The text field for a screen keyboard (which a canvas cannot raise): typed text arrives as
  // input events, one character at a time, and named keys (Enter, Backspace, the arrows) as key
  // events where the keyboard sends them. The field always holds one space, so that a screen
  // keyboard's Backspace has something to delete and reports it.
  const typing = document.getElementById('typing');
  typing.addEventListener('keydown', (e) => {
    if (e.isComposing || e.metaKey || e.ctrlKey !== e.altKey || [...e.key].length === 1) return;
    if (run && run.typeKey(e.key, e.timeStamp)) e.preventDefault();
  });
  typing.addEventListener('beforeinput', (e) => {
    e.preventDefault();
    if (!run) return;
    if (e.inputType === 'deleteContentBackward') run.typeKey('Backspace', e.timeStamp);
    else if (e.inputType === 'insertLineBreak') run.typeKey('Enter', e.timeStamp);
    else if (e.data) for (const c of e.data) run.typeKey(c, e.timeStamp);
  });
  typing.addEventListener('input', () => { typing.value = ' '; });
  typing.addEventListener('focus', () => {
    typing.setSelectionRange(1, 1);
    showFocus();
  });
  typing.addEventListener('blur', showFocus);

  for (const button of document.querySelectorAll('#buttons button')) {
    button.addEventListener('pointerdown', (e) => e.preventDefault());  // the canvas keeps the focus
    button.addEventListener('click', (e) => {
      if (run) run.typeKey(button.dataset.key, e.timeStamp);
      if (document.activeElement !== typing) canvas.focus();
    });
  }

  document.getElementById('restart').addEventListener('click', () => {
    startProgram();
    canvas.focus();
  });

  // The program ends as when its window is closed: it writes its parameters back.
  window.addEventListener('pagehide', () => { if (run && page.running) run.close(); });
  // The end of the program unwinds through the browser's promise for its last key wait. Any other
  // error that escapes while it runs has stopped it: the page says so instead of waiting forever.
  window.addEventListener('unhandledrejection', (e) => {
    if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault();
    else if (run && page.running) run.fail(String(e.reason));
  });
  window.addEventListener('error', (e) => {
    if (run && page.running && !(e.error && e.error.name === 'ExitStatus')) run.fail(e.message);
  });

  startProgram();
  canvas.focus();
})();
