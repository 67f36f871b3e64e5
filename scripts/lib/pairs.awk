# The row of a benchmark of interleaved pairs, for scripts/bench-capture and
# scripts/bench-page: each input line is one pair, "A B" (seconds); prints
# the median and the range of the ratios A / B, the medians of A and B with
# `digits` decimals, then `what` (what was timed), the count of pairs with
# `of` after it, and the load average `before` and `after`.
{ a[NR] = $1; b[NR] = $2; r[NR] = $2 > 0 ? $1 / $2 : 0 }
function median(v, n,   i, j, t, s) {
  for (i = 1; i <= n; ++i) s[i] = v[i]
  for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
  return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
}
END {
  lo = hi = r[1]
  for (i = 2; i <= NR; ++i) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
  format = "%-10s %.2f (%.2f-%.2f)  A %." digits "f s  B %." digits "f s  %s  %d pairs%s  load %s / %s\n"
  printf format, name, median(r, NR), lo, hi, median(a, NR), median(b, NR), what, NR, of, before, after
}
