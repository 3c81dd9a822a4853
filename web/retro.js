// The DOS screen page (retro.html): starts the program (tarvik.js, built with Emscripten), shows
// its screen on the canvas, hands it the keys typed into the canvas, the text field or the buttons,
// turns the files it writes into downloads, keeps its routing parameters in the browser's storage,
// and says when it has ended.
//
// URL parameters: keys=SCRIPT runs a key script (the syntax of the native --keys option) with the
// screen at scale 1 in the top-left corner and nothing else on the page, and sets the document's
// title to "tarvik: done" when the program has ended after it ("tarvik: failed (status N)" when
// it ended otherwise); scale=N shows each screen pixel as N x N CSS pixels (0.25 to 8; a
// fractional N is allowed). Without scale the screen fills the width it has, up to 3 CSS pixels
// per screen pixel.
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
  const PARAMS_BYTES = 70;   // the record of params.ra
  const ROUTE_TYPE_MAX = 2;  // by time, by distance, weighted

  const query = new URLSearchParams(window.location.search);
  const keyScript = query.get('keys');
  const scripted = keyScript !== null;
  const SCALE_MIN = 0.25;
  const SCALE_MAX = 8;
  // A scale outside its range is taken as its nearest bound; one that is no number as none.
  const scaleNumber = parseFloat(query.get('scale') || '');
  const scaleAsked = Number.isFinite(scaleNumber) ? Math.min(SCALE_MAX, Math.max(SCALE_MIN, scaleNumber)) : 0;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const listing = document.getElementById('listing');
  const downloads = document.getElementById('downloads');
  const notice = document.getElementById('notice');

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
    resumed: 0,         // times the page came back from the back/forward cache
  };
  window.tarvikPage = page;

  if (scripted) document.body.classList.add('scripted');

  // ---- The screen -------------------------------------------------------------------------------

  // Device pixels per screen pixel. scale=N asks for N CSS pixels (rounded to whole device pixels
  // from two up, so that every pixel stays a sharp block); a key script runs at one device pixel;
  // otherwise the screen fills the width (and height) it has, up to 3 CSS pixels, in whole device
  // pixels where that is at least two and in fractions below (a phone shows the whole screen across
  // its width: the browser scales it without smoothing, image-rendering: pixelated).
  function sharp(device) {
    return device >= 2 ? Math.floor(device + 1e-9) : device;
  }
  function applyScale() {
    const ratio = window.devicePixelRatio || 1;
    let device;
    if (scaleAsked > 0) {
      device = scaleAsked * ratio >= 2 ? Math.round(scaleAsked * ratio) : scaleAsked * ratio;
    } else if (scripted) {
      device = Math.max(1, Math.round(ratio));
    } else {
      const area = document.getElementById('screen-area').parentElement;
      const across = area.clientWidth * ratio / canvas.width;
      const down = Math.max(240, window.innerHeight - 24) * ratio / canvas.height;
      device = sharp(Math.min(3 * ratio, across, down));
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

  // The bytes of stored routing parameters (base64), or null when they are not a whole record.
  function storedParams(text) {
    let bytes;
    try {
      bytes = base64ToBytes(text);
    } catch (e) {
      return null;
    }
    if (bytes.length !== PARAMS_BYTES) return null;
    const routeType = bytes[PARAMS_BYTES - 2] | (bytes[PARAMS_BYTES - 1] << 8);
    return routeType <= ROUTE_TYPE_MAX ? bytes : null;
  }

  let paramsNote = '';  // what the page says about the stored parameters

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
        notice.textContent = paramsNote;
        notice.hidden = !paramsNote;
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
    run = { module, typeKey, close: closeNow, fail: (what) => finish('stopped: ' + what), keepParams: true,
            keepCurrentParams: () => { if (run.keepParams) saveParams(); } };
    const thisRun = run;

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

    // The routing parameters of an earlier visit replace the packaged ones when they pass the
    // checks of the program's own file: the record's 70 bytes (16 classes of 4 bytes, the cost of a
    // minute and of a kilometre, the route type) and a route type the search knows. Others are
    // dropped from the storage, and the page says so.
    function restoreParams() {
      let stored = null;
      try {
        stored = window.localStorage.getItem(STORAGE_KEY);
      } catch (e) {
        return;  // no storage in this browser: the packaged parameters
      }
      if (!stored) return;
      const bytes = storedParams(stored);
      if (bytes) {
        module.FS.writeFile(PARAMS_FILE, bytes);
        return;
      }
      try {
        window.localStorage.removeItem(STORAGE_KEY);
      } catch (e) { /* kept: the next visit drops them again */ }
      paramsNote = 'The routing parameters kept in this browser were damaged; the packaged ones are used.';
      console.warn('tarvik: ' + paramsNote);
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
        if (status === 0 && thisRun.keepParams) saveParams();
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
      if (thisRun.afterEnd) thisRun.afterEnd();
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

  // Tab is no key of the program: Tab and Shift+Tab move the focus on as everywhere else.
  function programKey(e) {
    return e.key !== 'Tab';
  }

  canvas.addEventListener('keydown', (e) => {
    // Shortcuts with Ctrl, Alt or the command key stay the browser's (AltGr, which some systems
    // report as Ctrl+Alt, types characters).
    if (e.isComposing || e.metaKey || e.ctrlKey !== e.altKey || !programKey(e)) return;
    if (run && run.typeKey(e.key, e.timeStamp)) e.preventDefault();
  });
  canvas.addEventListener('focus', showFocus);
  canvas.addEventListener('blur', showFocus);
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // The text field for a screen keyboard (which a canvas cannot raise). Named keys (Enter,
  // Backspace, the arrows) arrive as key events where the keyboard sends them; text arrives as
  // changes of the field's value, from typing, pasting, dictation and composition alike (a screen
  // keyboard composes a word as "s", "si", "siv" ... and may correct it). The program is handed the
  // difference between what it has been given and what the field holds: the new characters, and a
  // Backspace for each one taken back, so that every character arrives once. The field holds a space
  // before the text, so that a Backspace of the screen keyboard has something to delete; outside a
  // composition it is emptied back to that space.
  const typing = document.getElementById('typing');
  let given = [];        // the characters of the field handed to the program
  let composing = false;

  function fieldText() {
    const v = typing.value;
    return v.startsWith(' ') ? [...v.slice(1)] : null;  // null: the space itself was deleted
  }

  function handOver(timeStamp) {
    const text = fieldText();
    if (!run) return;
    if (text === null) {
      for (let k = 0; k < given.length + 1; ++k) run.typeKey('Backspace', timeStamp);
      given = [];
    } else {
      let same = 0;
      while (same < given.length && same < text.length && given[same] === text[same]) ++same;
      for (let k = same; k < given.length; ++k) run.typeKey('Backspace', timeStamp);
      for (let k = same; k < text.length; ++k) run.typeKey(text[k], timeStamp);
      given = text;
    }
    if (!composing) {
      typing.value = ' ';
      typing.setSelectionRange(1, 1);
      given = [];
    }
  }

  typing.addEventListener('keydown', (e) => {
    if (e.isComposing || composing || e.metaKey || e.ctrlKey !== e.altKey || [...e.key].length === 1 ||
        !programKey(e)) {
      return;
    }
    // Backspace in a field that holds text of a composition is the field's own.
    if (e.key === 'Backspace') return;
    if (run && run.typeKey(e.key, e.timeStamp)) e.preventDefault();
  });
  typing.addEventListener('beforeinput', (e) => {
    // A line break is Enter; everything else changes the field and is handed over from it.
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      if (run) run.typeKey('Enter', e.timeStamp);
    }
  });
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', (e) => {
    composing = false;
    handOver(e.timeStamp);
  });
  typing.addEventListener('input', (e) => handOver(e.timeStamp));
  typing.addEventListener('focus', () => {
    typing.setSelectionRange(typing.value.length, typing.value.length);
    showFocus();
  });
  typing.addEventListener('blur', showFocus);

  document.getElementById('reset-params').addEventListener('click', () => {
    try {
      window.localStorage.removeItem(STORAGE_KEY);
    } catch (e) { /* no storage: nothing kept */ }
    paramsNote = '';
    notice.hidden = true;
    // The running program would write its parameters back at its end: it ends without, and starts
    // again with the packaged ones.
    if (run && page.running) {
      run.keepParams = false;
      run.afterEnd = () => startProgram();
      run.close();
    } else {
      startProgram();
    }
    statusLine.textContent = 'The routing parameters are the packaged ones again.';
  });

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

  // The program ends as when its window is closed, and writes its parameters back, when the page
  // is left for good. A page the browser keeps for going back to (the back/forward cache) keeps
  // its program too, which goes on where it was when the page is shown again; as the browser may
  // yet drop such a page without a word, the parameters the program runs with are kept now.
  window.addEventListener('pagehide', (e) => {
    if (!run || !page.running) return;
    if (e.persisted) run.keepCurrentParams();
    else run.close();
  });
  window.addEventListener('pageshow', (e) => {
    if (!e.persisted) return;
    ++page.resumed;
    showFocus();
  });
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
