// The update steps of the zoom scene and the Julia scene.
#pragma once

// Widens the Mandelbrot view by 1/32 and shrinks the interior rectangle;
// true when zoomStepsLeft reaches 0.
bool stepZoom();
// Widens the Julia view by 20; true once the pixel size reaches 678.
bool stepJuliaWidening();
