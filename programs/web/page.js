// The page around the demo: the canvas scaled to the window by whole
// multiples of the 320 x 200 frame, full screen, and the line under the
// canvas that says when the demo cannot start, is recording or has ended. The demo itself
// (tic.js with tic.wasm, which this script fetches and checks first) finds its
// canvas in Module.canvas and ends through Module.onExit.
'use strict';
(function () {
  // The demo's frame. The canvas holds it at 640 x 400 (the cards) or at
  // 320 x 200 (the frames): either way it is shown at a size made here.
  const kFrameWidth = 320, kFrameHeight = 200;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const keys = document.getElementById('keys');
  const fullscreen = document.getElementById('fullscreen');

  // The largest whole multiple of the frame that fits the stage, counted in
  // device pixels so that every frame pixel covers the same square of them;
  // on a stage smaller than one frame, the canvas shrinks to fit.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomX = stage.clientWidth * ratio, roomY = stage.clientHeight * ratio;
    const fits = Math.min(roomX / kFrameWidth, roomY / kFrameHeight);
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    canvas.style.width = (kFrameWidth * scale / ratio) + 'px';
    canvas.style.height = (kFrameHeight * scale / ratio) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  function toggleFullscreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }
  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', toggleFullscreen);
    stage.addEventListener('dblclick', toggleFullscreen);
    // F, as video players have it, and Alt+Enter, as the demo's window has
    // it (the program never sees it, so it is never Enter); not while a
    // control of the page has the key, nor with Ctrl or Meta.
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.repeat ||
          (event.target.closest && event.target.closest('a[href], button, input, textarea'))) return;
      const letterF = (event.key === 'f' || event.key === 'F') && !event.altKey;
      const altEnter = event.key === 'Enter' && event.altKey;
      if (!letterF && !altEnter) return;
      if (altEnter) event.preventDefault();
      toggleFullscreen();
    });
  }
  keys.hidden = false;

  function say(text) {
    status.textContent = text;
  }

  // The end: the last picture stays; the line says so and how to play again.
  function sayEnded() {
    const again = document.createElement('a');
    again.href = '';
    again.textContent = 'play it again';
    again.addEventListener('click', (event) => {
      event.preventDefault();
      window.location.reload();
    });
    say('The demo has ended. Reload the page to ');
    status.append(again);
    const log = globalThis.ticRunLog;
    if (recording && log && log.lines.length > 0) {
      // The run as it was seen, for tic-capture --replay.
      const file = new Blob([log.lines.join('\n') + '\n'], { type: 'text/plain' });
      const download = document.createElement('a');
      download.id = 'runlog';
      download.href = URL.createObjectURL(file);
      download.download = kRunLogName;
      download.textContent = 'download its run log';
      status.append(', or ', download);
    }
    status.append('.');
  }
  // A line where the demo cannot go on; the key hint and the Full screen
  // button go with it.
  function sayStopped(text) {
    keys.classList.add('over');
    say(text);
  }

  // ?record: the program keeps the run log (the demo's --record), offered
  // for download at the end.
  const kRunLogName = 'tic-run.txt';
  const query = new URLSearchParams(window.location.search);
  const recording = query.has('record');
  // ?scene=N and ?loop are the demo's --scene N and --loop; a bad N is the
  // program's to refuse, in its own words.
  const programArguments = recording ? ['--record', kRunLogName] : [];
  if (query.has('scene')) programArguments.push('--scene', query.get('scene'));
  if (query.has('loop')) programArguments.push('--loop');

  let lastError = '';
  let wasm = null;  // the compiled tic.wasm
  window.Module = {
    canvas: canvas,
    arguments: programArguments,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      lastError = text;
    },
    onRuntimeInitialized: () => say(recording ? 'Recording the run: its log is offered for download at the end.' : ''),
    // tic.wasm is compiled already (below): instantiate that.
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance),
        (error) => sayStopped(`tic.wasm could not be started (${error.message}).`));
      return {};
    },
    onExit: (code) => {
      keys.classList.add('over');
      if (code === 0) sayEnded();
      else sayStopped('The demo could not start (' + (lastError || 'exit code ' + code) + ').');
    },
    onAbort: () => sayStopped('The demo stopped: ' + (lastError || 'its program could not be loaded') + '.'),
  };

  // A page opened from a file may not fetch its own files: the program
  // would never arrive.
  if (window.location.protocol === 'file:') {
    sayStopped('A page opened from a file cannot load its program: serve this folder over http, ' +
               'for example with "python3 -m http.server -b 127.0.0.1" in it (or any static web server), ' +
               'then open http://127.0.0.1:8000/.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function') {
    sayStopped('This browser has WebAssembly turned off (or has none): the demo cannot run here.');
    return;
  }
  say('Loading…');

  // tic.wasm fetched and compiled here, so that whatever is wrong with it is
  // said in one line naming it.
  async function compileProgram() {
    let response;
    try {
      response = await fetch('tic.wasm', { credentials: 'same-origin' });
    } catch (error) {
      throw new Error(`tic.wasm could not be loaded (${error.message}).`);
    }
    if (!response.ok)
      throw new Error(`tic.wasm could not be loaded: the server answered ${response.status} ${response.statusText}.`.replace(' .', '.'));
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    const bytes = await response.arrayBuffer();
    try {
      return await WebAssembly.compile(bytes);
    } catch (error) {
      if (type === 'text/html')
        throw new Error('tic.wasm is not the program: the server sent a web page (text/html) in its place.');
      throw new Error(`tic.wasm is damaged or incomplete (${bytes.byteLength} bytes): ${error.message}.`);
    }
  }
  compileProgram().then((compiled) => {
    wasm = compiled;
    const program = document.createElement('script');
    program.src = 'tic.js';
    program.addEventListener('error', () => sayStopped('The demo could not be loaded (tic.js is missing).'));
    document.body.append(program);
  }, (error) => sayStopped(error.message));
})();
