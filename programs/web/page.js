// The page around the demo: the canvas scaled to the window by whole
// multiples, full screen, and the line under the canvas that says when the
// demo cannot start or has ended. The demo itself (tic.js, which loads
// tic.wasm) finds its canvas in Module.canvas and ends through Module.onExit;
// this script loads it last.
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const fullscreen = document.getElementById('fullscreen');

  // The largest whole multiple of the canvas that fits the stage, counted in
  // device pixels so that every demo pixel covers the same number of them;
  // on a stage smaller than the canvas, the canvas shrinks to fit.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomX = stage.clientWidth * ratio, roomY = stage.clientHeight * ratio;
    const fits = Math.min(roomX / canvas.width, roomY / canvas.height);
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else stage.requestFullscreen();
    });
  }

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
    status.append(again, '.');
  }

  let lastError = '';
  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      lastError = text;
    },
    onRuntimeInitialized: () => say(''),
    onExit: (code) => {
      if (code === 0) sayEnded();
      else say('The demo could not start (' + (lastError || 'exit code ' + code) + ').');
    },
    onAbort: () => say('The demo stopped: ' + (lastError || 'its program could not be loaded') + '.'),
  };

  // A page opened from a file may not fetch its own files: the program
  // would never arrive.
  if (window.location.protocol === 'file:') {
    say('A page opened from a file cannot load its program: serve this folder over http ' +
        '(scripts/run --web does, on 127.0.0.1), then open that address.');
    return;
  }
  const program = document.createElement('script');
  program.src = 'tic.js';
  program.addEventListener('error', () => say('The demo could not be loaded (tic.js is missing).'));
  document.body.append(program);
})();
