// Where the page's CPU goes when it shows a picture: the same 640 x 400 RGB
// picture put on a canvas once every 16 ms by each way a page can, in one
// browser, one after another, the renderer's task time per picture as the
// browser counts it (page.metrics().TaskDuration), and the pixels read back
// against the picture. Each way's time includes its own RGB-to-RGBA loop in
// script (the backend does that in WebAssembly).
//   node picture_cost.mjs [FRAMES]    (default 300 pictures a way)
import { launchChromium } from './browser.mjs';

const frames = Number(process.argv[2] || 300);

// Runs in the page: sets up one way, then shows `frames` pictures at 16 ms
// and says whether the canvas holds the last picture exactly.
async function showPictures(way, frames) {
  const width = 640, height = 400;
  const canvas = document.createElement('canvas');
  canvas.width = width, canvas.height = height;
  canvas.style.width = '1280px', canvas.style.height = '800px', canvas.style.imageRendering = 'pixelated';
  document.body.replaceChildren(canvas);
  const rgb = new Uint8Array(width * height * 3);
  const picture = (n) => {
    // 2 x 2 blocks of changing colours, as the demo's frames are.
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 3, v = ((x >> 1) * 7 + (y >> 1) * 13 + n * 5) & 255;
        rgb[i] = v, rgb[i + 1] = (v * 3) & 255, rgb[i + 2] = 255 - v;
      }
  };
  let show, readBack, settle = null;
  if (way === 'half-size putImageData + drawImage') {
    // Each 2 x 2 block of the picture is one pixel of a 320 x 200 image,
    // drawn at twice its size unsmoothed.
    const context = canvas.getContext('2d', { alpha: false });
    context.imageSmoothingEnabled = false;
    const half = document.createElement('canvas');
    half.width = width / 2, half.height = height / 2;
    const halfContext = half.getContext('2d', { alpha: false });
    const rgba = new Uint8ClampedArray(width * height);
    const image = new ImageData(rgba, width / 2, height / 2);
    show = () => {
      for (let y = 0, o = 0; y < height; y += 2)
        for (let x = 0; x < width; x += 2, o += 4) {
          const i = (y * width + x) * 3;
          rgba[o] = rgb[i], rgba[o + 1] = rgb[i + 1], rgba[o + 2] = rgb[i + 2], rgba[o + 3] = 255;
        }
      halfContext.putImageData(image, 0, 0);
      context.drawImage(half, 0, 0, width, height);
    };
    readBack = () => context.getImageData(0, 0, width, height).data;
  } else if (way === 'bitmaprenderer') {
    const context = canvas.getContext('bitmaprenderer', { alpha: false });
    const rgba = new Uint8ClampedArray(width * height * 4);
    const image = new ImageData(rgba, width, height);
    let pending = Promise.resolve();
    show = () => {
      for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4)
        rgba[o] = rgb[i], rgba[o + 1] = rgb[i + 1], rgba[o + 2] = rgb[i + 2], rgba[o + 3] = 255;
      pending = createImageBitmap(image).then((bitmap) => context.transferFromImageBitmap(bitmap));
    };
    readBack = () => {
      const copy = document.createElement('canvas');
      copy.width = width, copy.height = height;
      const copyContext = copy.getContext('2d');
      copyContext.drawImage(canvas, 0, 0);
      return copyContext.getImageData(0, 0, width, height).data;
    };
    settle = () => pending;
  } else if (way === 'putImageData') {
    const context = canvas.getContext('2d', { alpha: false });
    const rgba = new Uint8ClampedArray(width * height * 4);
    const image = new ImageData(rgba, width, height);
    show = () => {
      for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4)
        rgba[o] = rgb[i], rgba[o + 1] = rgb[i + 1], rgba[o + 2] = rgb[i + 2], rgba[o + 3] = 255;
      context.putImageData(image, 0, 0);
    };
    readBack = () => context.getImageData(0, 0, width, height).data;
  } else {
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: false });
    const program = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, 'attribute vec2 p; varying vec2 t; void main() { t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }'],
                                [gl.FRAGMENT_SHADER, 'precision mediump float; uniform sampler2D s; varying vec2 t; void main() { gl_FragColor = texture2D(s, t); }']]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    for (const name of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, name, gl.NEAREST);
    for (const name of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, name, gl.CLAMP_TO_EDGE);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, width, height, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    gl.viewport(0, 0, width, height);
    show = () => {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGB, gl.UNSIGNED_BYTE, rgb);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
    // In the task that drew it (the drawing buffer is not kept), rows from
    // the bottom.
    readBack = () => {
      show();
      const pixels = new Uint8Array(width * height * 4), rows = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      for (let y = 0; y < height; ++y) rows.set(pixels.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
      return rows;
    };
  }
  // The pictures are made beforehand: only the showing is timed.
  const made = [];
  for (let n = 0; n < 4; ++n) {
    picture(n);
    made.push(rgb.slice());
  }
  await new Promise((resolve) => {
    let n = 0;
    const next = () => {
      rgb.set(made[n % 4]);
      show();
      if (++n < frames) setTimeout(next, 16);
      else resolve();
    };
    next();
  });
  if (settle) await settle();
  const shown = readBack();
  let wrong = 0;
  for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4)
    if (shown[o] !== rgb[i] || shown[o + 1] !== rgb[i + 1] || shown[o + 2] !== rgb[i + 2]) ++wrong;
  return wrong;
}

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto('about:blank');
  // Each way twice, in turn, so that a change in the machine's load weighs
  // on all of them.
  const results = [];
  const kWays = ['putImageData', 'webgl texSubImage2D', 'half-size putImageData + drawImage', 'bitmaprenderer'];
  for (const way of [...kWays, ...kWays]) {
    const before = await page.metrics();
    const wrong = await page.evaluate(showPictures, way, frames);
    const after = await page.metrics();
    const perPicture = 1000 * (after.TaskDuration - before.TaskDuration) / frames;
    results.push({ way, perPicture, wrong });
    console.log(`${way.padEnd(20)} ${perPicture.toFixed(3)} ms of task time a picture over ${frames}; ` +
                `${wrong === 0 ? 'every pixel as given' : wrong + ' pixels differ'}`);
  }
  const mean = (way) => results.filter((r) => r.way === way).reduce((sum, r) => sum + r.perPicture, 0) / 2;
  for (const way of kWays.slice(1))
    console.log(`${way} / putImageData: ${(mean(way) / mean('putImageData')).toFixed(2)}`);
  if (results.some((r) => r.wrong !== 0)) process.exitCode = 1;
} finally {
  await browser.close();
}
