// Linked forward plots of a forward search: trajectories drawn on canvas,
// axes, the step line and the brush in SVG. Every view reads the shared
// state (selected units, selected starts, the step) and redraws itself.
(function () {
  "use strict";
  var t0 = performance.now();
  var D = JSON.parse(document.getElementById("fs-data").textContent);
  var SVGNS = "http://www.w3.org/2000/svg";
  var n = D.n, random = D.kind === "random";
  var steps = D.steps;
  var state = { sel: new Set(), starts: new Set(), active: -1, t: 0 };
  var views = {};
  var drawn = { filled: [], hollow: [] };
  var dpr = window.devicePixelRatio || 1;
  var COL = { sel: "#1565c0", out: "#c62828", base: "#444", active: "#6a1b9a", match: "#2e7d32" };
  // Groups of a clustering: each unit's and each start's group (0: none).
  var G = D.groups || null;
  function groupColour(g) { return g > 0 ? G.colours[g - 1] : G.unassigned; }
  // The selection in black there, apart from the groups' blue.
  if (G) COL.sel = "#111111";

  // ---- helpers -----------------------------------------------------------
  function el(tag, attrs, parent) {
    var e = document.createElementNS(SVGNS, tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function linear(d0, d1, r0, r1) {
    if (d1 === d0) { d0 -= 0.5; d1 += 0.5; }
    var f = function (v) { return r0 + (v - d0) / (d1 - d0) * (r1 - r0); };
    f.invert = function (px) { return d0 + (px - r0) / (r1 - r0) * (d1 - d0); };
    f.domain = [d0, d1]; f.range = [r0, r1];
    return f;
  }
  function niceTicks(a, b, count) {
    var span = b - a;
    if (!(span > 0)) return [a];
    var raw = span / count, mag = Math.pow(10, Math.floor(Math.log10(raw))), r = raw / mag;
    var step = (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * mag, out = [];
    for (var v = Math.ceil(a / step) * step; v <= b + step * 1e-9; v += step)
      out.push(Number(v.toPrecision(10)));
    return out;
  }
  function fmt(v) { return v === null || v === undefined ? "NA" : String(Number(v.toPrecision(4))); }
  // The ends of a range with 4 significant digits, or as many more as keep
  // about 3 digits of the spread: a column such as x + 1e12 spreads in its
  // later digits.
  function fmtRange(lo, hi) {
    var d = 4, top = Math.max(Math.abs(lo), Math.abs(hi));
    if (hi > lo && top > 0)
      d = Math.max(4, Math.min(17, Math.floor(Math.log10(top)) - Math.floor(Math.log10(hi - lo)) + 3));
    var f = function (v) { return String(Number(v.toPrecision(d))); };
    return [f(lo), f(hi)];
  }
  function extent(arrays, cap) {
    var lo = Infinity, hi = -Infinity, all = [];
    arrays.forEach(function (a) {
      for (var i = 0; i < a.length; i++) {
        var v = a[i];
        if (v === null) continue;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        if (cap) all.push(v);
      }
    });
    if (cap && all.length) {
      all.sort(function (x, y) { return x - y; });
      hi = Math.min(hi, all[Math.floor(0.995 * (all.length - 1))] * 1.5);
    }
    return [lo, hi];
  }
  // Index of the last element of sorted 'a' that is <= v (-1 if none).
  function bisect(a, v) {
    var lo = 0, hi = a.length;
    while (lo < hi) { var mid = (lo + hi) >> 1; if (a[mid] <= v) lo = mid + 1; else hi = mid; }
    return lo - 1;
  }
  // Whether the segment (ax, ay)-(bx, by) meets the rectangle r (Liang-Barsky).
  function segmentHits(ax, ay, bx, by, r) {
    var t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    var p = [-dx, dx, -dy, dy], q = [ax - r.x0, r.x1 - ax, ay - r.y0, r.y1 - ay];
    for (var i = 0; i < 4; i++) {
      if (p[i] === 0) { if (q[i] < 0) return false; continue; }
      var t = q[i] / p[i];
      if (p[i] < 0) { if (t > t1) return false; if (t > t0) t0 = t; }
      else { if (t < t0) return false; if (t < t1) t1 = t; }
    }
    return true;
  }
  // Whether the polyline (xs[j], ys[j]) meets the rectangle; nulls break it.
  function lineHits(xs, ys, r) {
    var j0 = Math.max(0, bisect(xs, r.x0)), j1 = Math.min(xs.length - 1, bisect(xs, r.x1) + 1);
    for (var j = j0; j <= j1; j++) {
      var y = ys[j];
      if (y === null) continue;
      if (xs[j] >= r.x0 && xs[j] <= r.x1 && y >= r.y0 && y <= r.y1) return true;
      if (j < j1 && ys[j + 1] !== null && segmentHits(xs[j], y, xs[j + 1], ys[j + 1], r)) return true;
    }
    return false;
  }
  function rcode(units) {
    return units.length ? "c(" + units.join(", ") + ")" : "integer(0)";
  }
  function sorted(set) { return Array.from(set).sort(function (a, b) { return a - b; }); }
  // Shortens the text of an SVG element to 'width' px with an ellipsis,
  // keeping the whole text as its tooltip.
  function fitText(t, width) {
    var full = t.textContent;
    if (t.getComputedTextLength() <= width) return t;
    var lo = 0, hi = full.length;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      t.textContent = full.slice(0, mid) + "\u2026";
      if (t.getComputedTextLength() <= width) lo = mid; else hi = mid - 1;
    }
    t.textContent = full.slice(0, lo) + "\u2026";
    el("title", {}, t).textContent = full;
    return t;
  }
  // A label beside the vertical line at px: right of it, or left where it
  // would leave the plot's box.
  function sideLabel(p, px, y, text, cls) {
    var t = el("text", { "class": cls, x: px + 3, y: y }, p.overlay);
    t.textContent = text;
    if (px + 3 + t.getComputedTextLength() > p.w - p.mg.r - 2) {
      t.setAttribute("x", px - 3); t.setAttribute("text-anchor", "end");
    }
    fitText(t, p.w - p.mg.l - p.mg.r - 4);
    return t;
  }

  // Membership at every offered step, from each unit's toggles: inside[t][i].
  function expand(toggles) {
    var S = steps.length, rows = [];
    for (var t = 0; t < S; t++) rows.push(new Uint8Array(toggles.length));
    toggles.forEach(function (tg, i) {
      for (var k = 0; k < tg.length; k += 2) {
        var end = k + 1 < tg.length ? tg[k + 1] : S;
        for (var t = tg[k]; t < end; t++) rows[t][i] = 1;
      }
    });
    return rows;
  }
  var inside = random ? null : expand(D.inside);
  var insideOf = {};  // start index (0-based) -> membership rows, expanded on demand
  function subsetRows() {
    if (!random) return inside;
    var s = state.active;
    if (s < 0) return null;
    var at = D.kept.indexOf(s + 1);
    if (at < 0) return null;
    if (!insideOf[s]) insideOf[s] = expand(D.inside[at]);
    return insideOf[s];
  }

  // ---- a plot: base canvas, highlight canvas, SVG overlay ---------------
  function Plot(parent, name, o) {
    var p = this;
    p.name = name; p.w = o.width; p.h = o.height; p.mg = o.margin;
    p.node = document.createElement("div");
    p.node.className = "plot";
    p.node.style.width = p.w + "px"; p.node.style.height = p.h + "px";
    parent.appendChild(p.node);
    p.base = canvas(p); p.hi = canvas(p);
    p.svg = el("svg", { width: p.w, height: p.h }, null);
    p.node.appendChild(p.svg);
    p.x = linear(o.xdom[0], o.xdom[1], p.mg.l, p.w - p.mg.r);
    p.y = linear(o.ydom[0], o.ydom[1], p.h - p.mg.b, p.mg.t);
    p.overlay = el("g", {}, null);
    p.brushRect = el("rect", { "class": "brush", visibility: "hidden" }, null);
    views[name] = p;
    brushable(p);
  }
  function canvas(p) {
    var c = document.createElement("canvas");
    c.width = Math.round(p.w * dpr); c.height = Math.round(p.h * dpr);
    c.style.width = p.w + "px"; c.style.height = p.h + "px";
    p.node.appendChild(c);
    var ctx = c.getContext("2d");
    ctx.scale(dpr, dpr);
    return ctx;
  }
  Plot.prototype.clip = function (ctx) {
    ctx.beginPath();
    ctx.rect(this.mg.l, this.mg.t, this.w - this.mg.l - this.mg.r, this.h - this.mg.t - this.mg.b);
    ctx.clip();
  };
  Plot.prototype.clear = function (ctx) { ctx.clearRect(0, 0, this.w, this.h); };
  Plot.prototype.axes = function (o) {
    var p = this, g = el("g", { "class": "axis" }, p.svg);
    var x0 = p.mg.l, x1 = p.w - p.mg.r, y0 = p.h - p.mg.b, y1 = p.mg.t;
    el("rect", { "class": "frame", x: x0, y: y1, width: x1 - x0, height: y0 - y1 }, g);
    if (o.ticks !== false) {
      niceTicks(p.x.domain[0], p.x.domain[1], o.xticks || 8).forEach(function (v) {
        var px = p.x(v);
        el("line", { x1: px, x2: px, y1: y0, y2: y0 + 4 }, g);
        el("text", { x: px, y: y0 + 15, "text-anchor": "middle" }, g).textContent = fmt(v);
      });
      niceTicks(p.y.domain[0], p.y.domain[1], o.yticks || 6).forEach(function (v) {
        var py = p.y(v);
        el("line", { x1: x0 - 4, x2: x0, y1: py, y2: py }, g);
        el("text", { x: x0 - 6, y: py + 4, "text-anchor": "end" }, g).textContent = fmt(v);
      });
    }
    if (o.xlab) el("text", { x: (x0 + x1) / 2, y: p.h - 4, "text-anchor": "middle" }, g).textContent = o.xlab;
    if (o.ylab) el("text", { x: 12, y: (y0 + y1) / 2, "text-anchor": "middle",
                             transform: "rotate(-90 12 " + (y0 + y1) / 2 + ")" }, g).textContent = o.ylab;
    if (o.title) {
      var tt = el("text", { "class": "title", x: x0, y: 16 }, g);
      tt.textContent = o.title;
      fitText(tt, p.w - x0 - 2);
    }
    p.svg.appendChild(p.overlay);
    p.svg.appendChild(p.brushRect);
  };
  // Vertical line at the step, drawn in the overlay.
  Plot.prototype.stepLine = function (m) {
    if (!this.mline) this.mline = el("line", { "class": "mline" }, this.overlay);
    var px = this.x(m);
    this.mline.setAttribute("x1", px); this.mline.setAttribute("x2", px);
    this.mline.setAttribute("y1", this.mg.t); this.mline.setAttribute("y2", this.h - this.mg.b);
  };
  Plot.prototype.toClient = function (xv, yv) {
    var b = this.svg.getBoundingClientRect();
    return { x: b.left + this.x(xv), y: b.top + this.y(yv) };
  };

  // Drag a rectangle; a click (under 3 px) picks within 4 px of the point.
  var drag = null;
  function brushable(p) {
    p.svg.addEventListener("mousedown", function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      var b = p.svg.getBoundingClientRect();
      drag = { plot: p, left: b.left, top: b.top, x0: e.clientX - b.left, y0: e.clientY - b.top,
               x1: e.clientX - b.left, y1: e.clientY - b.top, add: e.shiftKey };
      hideTip();
    });
    p.svg.addEventListener("mousemove", function (e) { if (!drag && p.hover) p.hover(e); });
    p.svg.addEventListener("mouseleave", function () { if (!drag) { hideTip(); if (p.unhover) p.unhover(); } });
  }
  window.addEventListener("mousemove", function (e) {
    if (!drag) return;
    drag.x1 = e.clientX - drag.left; drag.y1 = e.clientY - drag.top;
    var r = drag.plot.brushRect;
    r.setAttribute("x", Math.min(drag.x0, drag.x1)); r.setAttribute("y", Math.min(drag.y0, drag.y1));
    r.setAttribute("width", Math.abs(drag.x1 - drag.x0)); r.setAttribute("height", Math.abs(drag.y1 - drag.y0));
    r.setAttribute("visibility", "visible");
  });
  window.addEventListener("mouseup", function (e) {
    if (!drag) return;
    var d = drag, p = d.plot;
    drag = null;
    d.x1 = e.clientX - d.left; d.y1 = e.clientY - d.top;
    p.brushRect.setAttribute("visibility", "hidden");
    var pad = Math.abs(d.x1 - d.x0) < 3 && Math.abs(d.y1 - d.y0) < 3 ? 4 : 0;
    var xa = p.x.invert(Math.min(d.x0, d.x1) - pad), xb = p.x.invert(Math.max(d.x0, d.x1) + pad);
    var ya = p.y.invert(Math.max(d.y0, d.y1) + pad), yb = p.y.invert(Math.min(d.y0, d.y1) - pad);
    var r = { x0: Math.min(xa, xb), x1: Math.max(xa, xb), y0: Math.min(ya, yb), y1: Math.max(ya, yb) };
    if (p.brush) p.brush(r, d.add || e.shiftKey);
  });
  document.addEventListener("keydown", function (e) {
    if (e.key === "Escape") { state.sel.clear(); state.starts.clear(); state.active = -1; update(); }
  });

  // ---- tooltip ------------------------------------------------------------
  var tip = document.getElementById("tooltip");
  function showTip(e, text) {
    tip.textContent = text; tip.hidden = false;
    tip.style.left = (e.clientX + 14) + "px"; tip.style.top = (e.clientY + 10) + "px";
  }
  function hideTip() { tip.hidden = true; }
  var lineOf = {};  // unit (0-based) -> its row in D.distances
  if (!random) D.lines.forEach(function (u, r) { lineOf[u - 1] = r; });
  function unitText(i, t) {
    var s = "unit " + D.labels[i] + "  (row " + (i + 1) + ")";
    if (D.joined) s += "\njoined at m = " + D.joined[i];
    if (!random && lineOf[i] !== undefined)
      s += "\ndistance at m = " + steps[t] + ": " + fmt(D.distances[lineOf[i]][t]);
    if (!random && D.outliers.indexOf(i + 1) >= 0) s += "\ndeclared outlier";
    return s;
  }

  // ---- trajectories (distances of units, or nextDistance of starts) -----
  function trajectories(parent, o) {
    var ys = o.series, xs = o.x;
    var yd = extent(ys, o.cap);
    if (o.envelope) yd = [Math.min(yd[0], extent(o.envelope.values)[0]), Math.max(yd[1], o.cap ? yd[1] : extent(o.envelope.values)[1])];
    var key = o.envelope ? keyLayout(o.envelope, o.width - 52 - 24) : null;
    var p = new Plot(parent, o.name, { width: o.width, height: o.height + keyTop(key) - 22,
      margin: { l: 52, r: 24, t: keyTop(key), b: 38 }, xdom: [xs[0], xs[xs.length - 1]],
      ydom: [Math.max(0, yd[0] - 0.03 * (yd[1] - yd[0])), yd[1] + 0.03 * (yd[1] - yd[0])] });
    p.axes({ xlab: "Subset size m", ylab: o.ylab, title: o.title });
    if (key) envelopeKey(p, o.envelope, key);
    var many = ys.length;
    var alpha = Math.max(0.04, Math.min(0.45, 12 / Math.sqrt(many)));
    function path(ctx, r) {
      var y = ys[r], pen = false;
      for (var j = 0; j < xs.length; j++) {
        if (y[j] === null) { pen = false; continue; }
        var px = p.x(xs[j]), py = p.y(y[j]);
        if (pen) ctx.lineTo(px, py); else { ctx.moveTo(px, py); pen = true; }
      }
    }
    p.drawBase = function () {
      var ctx = p.base;
      p.clear(ctx); ctx.save(); p.clip(ctx);
      if (o.envelope) drawEnvelope(p, ctx, xs, o.envelope);
      ctx.lineWidth = 1; ctx.strokeStyle = "rgba(70,70,70," + alpha + ")";
      ctx.beginPath();
      for (var r = 0; r < many; r++) if (!o.marked(r) && !(o.group && o.group(r) > 0)) path(ctx, r);
      ctx.stroke();
      if (o.group) G.colours.forEach(function (c, k) {
        ctx.strokeStyle = c; ctx.globalAlpha = 0.7; ctx.beginPath();
        for (var r2 = 0; r2 < many; r2++) if (o.group(r2) === k + 1) path(ctx, r2);
        ctx.stroke(); ctx.globalAlpha = 1;
      });
      ctx.strokeStyle = "rgba(198,40,40,0.55)"; ctx.beginPath();
      for (r = 0; r < many; r++) if (o.marked(r)) path(ctx, r);
      ctx.stroke();
      ctx.restore();
    };
    p.drawHi = function (hover) {
      var ctx = p.hi;
      p.clear(ctx); ctx.save(); p.clip(ctx);
      var groups = o.highlight();
      groups.forEach(function (g) {
        ctx.lineWidth = g.width; ctx.strokeStyle = g.colour; ctx.beginPath();
        g.rows.forEach(function (r) { path(ctx, r); });
        ctx.stroke();
      });
      if (hover >= 0) { ctx.lineWidth = 2; ctx.strokeStyle = "#000"; ctx.beginPath(); path(ctx, hover); ctx.stroke(); }
      ctx.restore();
    };
    p.rowsIn = function (r) {
      var out = [];
      for (var k = 0; k < many; k++) if (lineHits(xs, ys[k], r)) out.push(k);
      return out;
    };
    p.hover = function (e) {
      var b = p.svg.getBoundingClientRect(), mx = p.x.invert(e.clientX - b.left), py = e.clientY - b.top;
      var j = bisect(xs, mx);
      if (j < 0 || j >= xs.length) { hideTip(); p.drawHi(-1); return; }
      var j1 = Math.min(j + 1, xs.length - 1), f = j1 > j ? (mx - xs[j]) / (xs[j1] - xs[j]) : 0;
      var best = -1, bestd = 6;
      for (var k = 0; k < many; k++) {
        var a = ys[k][j], c = ys[k][j1];
        if (a === null || c === null) continue;
        var dd = Math.abs(p.y(a + f * (c - a)) - py);
        if (dd < bestd) { bestd = dd; best = k; }
      }
      p.drawHi(best);
      if (best < 0) { hideTip(); return; }
      showTip(e, o.describe(best, f < 0.5 ? j : j1));
    };
    p.unhover = function () { p.drawHi(-1); };
    return p;
  }
  // The bands on the canvas, dashed, each in its level's colour; a band
  // given at one step only (the 1 - alpha band at m = n - 1) as a tick there.
  function drawEnvelope(p, ctx, xs, env) {
    var cols = env.colours; // each level's colour, as in the package's R plots
    var ex = env.m || xs;
    ctx.setLineDash([5, 3]); ctx.lineWidth = 1.2;
    env.values.forEach(function (v, k) {
      ctx.strokeStyle = cols[k % cols.length]; ctx.beginPath();
      var pen = false, drawnAt = [];
      for (var j = 0; j < ex.length; j++) {
        if (v[j] === null) { pen = false; continue; }
        drawnAt.push(j);
        if (pen) ctx.lineTo(p.x(ex[j]), p.y(v[j])); else { ctx.moveTo(p.x(ex[j]), p.y(v[j])); pen = true; }
      }
      ctx.stroke();
      if (drawnAt.length === 1) {
        var j1 = drawnAt[0], px = p.x(ex[j1]), py = p.y(v[j1]);
        ctx.setLineDash([]); ctx.lineWidth = 2; ctx.beginPath();
        ctx.moveTo(px - 6, py); ctx.lineTo(px + 6, py); ctx.stroke();
        ctx.setLineDash([5, 3]); ctx.lineWidth = 1.2;
      }
    });
    ctx.setLineDash([]);
  }
  // The key of the bands, between the plot's title and its frame: a line
  // naming the bands, then each level (and the first step read) side by
  // side, wrapped to 'width'; laid out before the plot, whose top margin
  // it sets.
  var measure = document.createElement("canvas").getContext("2d");
  function keyLayout(env, width) {
    measure.font = "10px " + getComputedStyle(document.body).fontFamily;
    var entries = env.levels.map(function (lv, k) {
      return { text: lv, colour: env.colours[k % env.colours.length] };
    });
    if (env.first !== undefined && env.first !== null)
      entries.push({ text: "first step read, m = " + env.first, first: true });
    var items = [], x = 0, row = env.source ? 1 : 0;
    entries.forEach(function (e) {
      var w = 20 + measure.measureText(e.text).width + 12;
      if (x > 0 && x + w > width) { x = 0; row++; }
      items.push({ entry: e, x: x, row: row });
      x += w;
    });
    return { items: items, rows: row + 1, width: width };
  }
  function keyTop(key) { return key ? 22 + 12 * key.rows + 2 : 22; }
  function envelopeKey(p, env, key) {
    var lg = el("g", { "class": "legend" }, null), x0 = p.mg.l, base = 16 + 12;
    p.svg.insertBefore(lg, p.overlay);
    if (env.source) {
      var head = el("text", { "class": "legend-source", x: x0, y: base }, lg);
      head.textContent = "Bands: " + env.source;
      fitText(head, key.width);
    }
    key.items.forEach(function (it) {
      var x = x0 + it.x, y = base + 12 * it.row, e = it.entry;
      el("line", e.first ? { "class": "first", x1: x, x2: x + 16, y1: y - 3, y2: y - 3 } :
        { x1: x, x2: x + 16, y1: y - 3, y2: y - 3, stroke: e.colour, "stroke-dasharray": "4 2" }, lg);
      var t = el("text", { x: x + 20, y: y }, lg);
      t.textContent = e.text;
      fitText(t, key.width - it.x - 20);
    });
  }
  function signalLine(p) {
    if (D.signal === null || D.signal === undefined) return;
    var px = p.x(D.signal);
    el("line", { "class": "signal", x1: px, x2: px, y1: p.mg.t, y2: p.h - p.mg.b }, p.overlay);
    sideLabel(p, px, p.mg.t + 11, "signal m = " + D.signal, "signal-label");
  }
  // The first step the rule read, a dotted line (named in the legend).
  function firstLine(p, first) {
    var px = p.x(first);
    el("line", { "class": "first", x1: px, x2: px, y1: p.mg.t, y2: p.h - p.mg.b }, p.overlay);
  }

  // ---- minimum distance outside ---------------------------------------
  function minOutsidePlot(parent, width, height) {
    var mo = D.minOutside, xs = mo.m, v = mo.value;
    var yd = extent([v].concat(D.envelope ? D.envelope.values : []));
    var env = D.envelope, rule = env && env.first !== undefined && env.first !== null;
    var key = env ? keyLayout(env, width - 52 - 24) : null;
    var p = new Plot(parent, "minOutside", { width: width, height: height + keyTop(key) - 22,
      margin: { l: 52, r: 24, t: keyTop(key), b: 38 }, xdom: [steps[0], steps[steps.length - 1]],
      ydom: [Math.max(0, yd[0] - 0.03 * (yd[1] - yd[0])), yd[1] + 0.03 * (yd[1] - yd[0])] });
    p.axes({ xlab: "Subset size m", ylab: "Minimum distance outside",
             title: "Minimum distance outside the subset" });
    if (key) envelopeKey(p, env, key);
    p.drawBase = function () {
      var ctx = p.base;
      p.clear(ctx); ctx.save(); p.clip(ctx);
      if (D.envelope) drawEnvelope(p, ctx, xs, D.envelope);
      ctx.strokeStyle = "#111"; ctx.lineWidth = 1.8; ctx.beginPath();
      var pen = false;
      for (var j = 0; j < xs.length; j++) {
        if (v[j] === null) { pen = false; continue; }
        if (pen) ctx.lineTo(p.x(xs[j]), p.y(v[j])); else { ctx.moveTo(p.x(xs[j]), p.y(v[j])); pen = true; }
      }
      ctx.stroke(); ctx.restore();
    };
    // A unit marks the curve at the step before it joined, where its
    // distance was the minimum outside.
    function joinPoint(i) {
      if (!D.joined) return null;
      var j = D.joined[i] - 1 - xs[0];
      return j >= 0 && j < xs.length && v[j] !== null ? j : null;
    }
    p.drawHi = function () {
      var ctx = p.hi;
      p.clear(ctx); ctx.fillStyle = COL.sel;
      state.sel.forEach(function (i) {
        var j = joinPoint(i);
        if (j === null) return;
        ctx.beginPath(); ctx.arc(p.x(xs[j]), p.y(v[j]), 3.5, 0, 2 * Math.PI); ctx.fill();
      });
    };
    p.brush = function (r, add) {
      if (!add) state.sel.clear();
      for (var i = 0; i < n; i++) {
        var j = joinPoint(i);
        if (j !== null && xs[j] >= r.x0 && xs[j] <= r.x1 && v[j] >= r.y0 && v[j] <= r.y1) state.sel.add(i);
      }
      update();
    };
    signalLine(p);
    if (rule) firstLine(p, env.first);
    return p;
  }

  // ---- scatterplot matrix --------------------------------------------
  // Up to six variables pairwise; one variable against the row number.
  function scatterMatrix(parent, size) {
    var q = Math.min(D.p, 6), gap = 6, cell = Math.floor((size - gap * (q - 1)) / q);
    var box = document.createElement("div");
    box.style.display = "grid";
    box.style.gridTemplateColumns = "repeat(" + q + ", " + cell + "px)";
    box.style.gap = gap + "px";
    parent.appendChild(box);
    var panels = [], big = n > 3000, rad = n > 500 ? 2 : 3;
    function pointPanel(name, cx, cy, xname, yname, o) {
      var ex = extent([cx]), ey = extent([cy]), sx = 0.05 * (ex[1] - ex[0]), sy = 0.05 * (ey[1] - ey[0]);
      var p = new Plot(box, name, { width: o.width, height: o.height, margin: o.margin,
        xdom: [ex[0] - sx, ex[1] + sx], ydom: [ey[0] - sy, ey[1] + sy] });
      p.axes(o.axes);
      p.cx = cx; p.cy = cy;
      p.brush = function (r, add) {
        if (!add) state.sel.clear();
        for (var i = 0; i < n; i++)
          if (cx[i] >= r.x0 && cx[i] <= r.x1 && cy[i] >= r.y0 && cy[i] <= r.y1) state.sel.add(i);
        update();
      };
      p.hover = function (e) {
        var bb = p.svg.getBoundingClientRect(), px = e.clientX - bb.left, py = e.clientY - bb.top;
        var best = -1, bestd = 36;
        for (var i = 0; i < n; i++) {
          var dx = p.x(cx[i]) - px, dy = p.y(cy[i]) - py, dd = dx * dx + dy * dy;
          if (dd < bestd) { bestd = dd; best = i; }
        }
        if (best < 0) hideTip(); else showTip(e, unitText(best, state.t) + "\n" + xname + " = " +
          cx[best] + ", " + yname + " = " + cy[best]);
      };
      panels.push(p);
      return p;
    }
    if (D.p === 1) {
      var rows = [];
      for (var i = 0; i < n; i++) rows.push(i + 1);
      pointPanel("scatter:row:1", rows, D.data[0], "row", D.vars[0], { width: size,
        height: Math.round(0.75 * size), margin: { l: 52, r: 12, t: 22, b: 38 },
        axes: { xlab: "Row", ylab: D.vars[0], title: D.vars[0] + " by row" } });
    }
    else for (var b = 0; b < q; b++) for (var a = 0; a < q; a++) {
      var name = "scatter:" + (a + 1) + ":" + (b + 1);
      if (a === b) {
        var ex = extent([D.data[a]]);
        var p = new Plot(box, name, { width: cell, height: cell, margin: { l: 4, r: 4, t: 4, b: 4 },
          xdom: [0, 1], ydom: [0, 1] });
        p.axes({ ticks: false });
        p.a = a; p.b = b;
        var t = el("text", { "class": "diag", x: cell / 2, y: cell / 2, "text-anchor": "middle" }, p.svg);
        t.textContent = D.vars[a];
        fitText(t, cell - 8);
        t = el("text", { x: cell / 2, y: cell / 2 + 16, "text-anchor": "middle" }, p.svg);
        var ends = fmtRange(ex[0], ex[1]);
        t.setAttribute("class", "range");
        t.textContent = ends[0] + " to " + ends[1];
        if (t.getComputedTextLength() > cell - 8) {
          t.textContent = ends[0] + " to";
          var t2 = el("text", { "class": "range", x: cell / 2, y: cell / 2 + 29, "text-anchor": "middle" }, p.svg);
          t2.textContent = ends[1];
          fitText(t2, cell - 8);
        }
        fitText(t, cell - 8);
        continue;
      }
      var panel = pointPanel(name, D.data[a], D.data[b], D.vars[a], D.vars[b],
        { width: cell, height: cell, margin: { l: 4, r: 4, t: 4, b: 4 }, axes: { ticks: false } });
      panel.a = a; panel.b = b;
    }
    var outlier = new Uint8Array(n);
    if (!random) D.outliers.forEach(function (u) { outlier[u - 1] = 1; });
    function draw() {
      var rows = subsetRows(), inRow = rows ? rows[state.t] : null;
      drawn = { filled: [], hollow: [] };
      for (var i = 0; i < n; i++) (inRow && inRow[i] ? drawn.filled : drawn.hollow).push(i + 1);
      // Unselected first, selected on top; within each, hollow then filled.
      var order = [];
      for (i = 0; i < n; i++) if (!state.sel.has(i)) order.push(i);
      state.sel.forEach(function (i) { order.push(i); });
      panels.forEach(function (p) {
        var ctx = p.base, cx = p.cx, cy = p.cy;
        p.clear(ctx); ctx.save(); p.clip(ctx); ctx.lineWidth = 1;
        for (var k = 0; k < order.length; k++) {
          var i = order[k], sel = state.sel.has(i), filled = inRow && inRow[i];
          var colour = sel ? COL.sel : outlier[i] ? COL.out : G ? groupColour(G.unit[i]) : COL.base;
          var x = p.x(cx[i]), y = p.y(cy[i]), r = sel ? rad + 1 : rad;
          if (big && !sel) {
            if (filled) { ctx.fillStyle = colour; ctx.fillRect(x - 1, y - 1, 2, 2); }
            else { ctx.strokeStyle = colour; ctx.strokeRect(x - 1.5, y - 1.5, 3, 3); }
            continue;
          }
          ctx.beginPath(); ctx.arc(x, y, r, 0, 2 * Math.PI);
          if (filled) { ctx.fillStyle = colour; ctx.fill(); }
          else { ctx.strokeStyle = colour; ctx.stroke(); }
        }
        ctx.restore();
      });
    }
    return { draw: draw, panels: panels, radius: rad };
  }

  // ---- the page ---------------------------------------------------------
  var left = document.getElementById("left"), right = document.getElementById("right");
  var rbox = document.getElementById("rbox");
  function rline(key, id) {
    var k = document.createElement("span"); k.className = "key"; k.textContent = key;
    var pre = document.createElement("pre"); pre.id = id;
    rbox.appendChild(k); rbox.appendChild(pre);
    return pre;
  }
  document.getElementById("subtitle").textContent = D.title;
  var notes = document.getElementById("notes");
  (D.notes || []).forEach(function (s) { var li = document.createElement("li"); li.textContent = s; notes.appendChild(li); });
  if (D.scaled) { var li = document.createElement("li"); li.textContent = "Scaled distances: no envelopes are drawn (they are for unscaled ones)."; notes.appendChild(li); }

  var rUnits = rline("selected units", "rcode"), rStarts, rSubset, traj, mo, splom;
  if (G) {
    var keyLine = document.createElement("li");
    keyLine.textContent = "Coloured by group: " + G.names.map(function (nm, k) {
      return nm + " (" + G.colours[k] + ")"; }).join(", ") + "; unassigned units grey.";
    notes.appendChild(keyLine);
  }
  if (random) {
    document.getElementById("heading").textContent = "Forward searches from " + D.starts.length + " random starts: linked plots";
    rStarts = rline("selected starts", "rcode-starts");
    rSubset = rline("subset at m", "rcode-subset");
  } else {
    document.getElementById("heading").textContent = "Forward search of " + n + " units on " + D.p +
      (D.p === 1 ? " variable" : " variables") + ": linked plots";
    var outRow = new Uint8Array(D.lines.length);
    D.outliers.forEach(function (u) { if (lineOf[u - 1] !== undefined) outRow[lineOf[u - 1]] = 1; });
  }

  // The widths of the forward plots and of the scatterplots for the window:
  // side by side, at 700 and 640 px or narrowed in that ratio, where the
  // page has 740 px; else one above the other, each at most as wide as that.
  function layout() {
    var cs = getComputedStyle(document.body), gap = 18;
    var room = document.documentElement.clientWidth - parseFloat(cs.marginLeft) - parseFloat(cs.marginRight);
    room = Math.max(240, Math.floor(room));
    if (room >= 740) {
      var lw = Math.min(700, Math.floor((room - gap) * 700 / 1340));
      return { left: lw, right: Math.min(640, room - gap - lw) };
    }
    return { left: Math.min(700, room), right: Math.min(640, room) };
  }
  function tall(width, height, least) { return Math.max(least, Math.round(height * width / 700)); }

  // Builds every view for the window's width; the state stays as it is.
  function build() {
    var size = layout();
    left.textContent = ""; right.textContent = "";
    Object.keys(views).forEach(function (k) { delete views[k]; });
    mo = null;
    if (random) {
      traj = trajectories(left, { name: "trajectories", width: size.left, height: tall(size.left, 560, 300),
        x: D.m, series: D.trajectories,
        cap: true, envelope: D.envelope, ylab: "(m + 1)-th smallest distance",
        title: "Random-start forward plot: one trajectory per start",
        marked: function () { return false; },
        group: G ? function (s) { return G.start[s]; } : null,
        highlight: function () {
          var g = [], match = [];
          if (state.sel.size) {
            D.kept.forEach(function (s, at) {
              var rows = insideOf[s - 1] || (insideOf[s - 1] = expand(D.inside[at]));
              var all = true;
              state.sel.forEach(function (i) { if (!rows[state.t][i]) all = false; });
              if (all) match.push(s - 1);
            });
            g.push({ rows: match, colour: COL.match, width: 1.6 });
          }
          g.push({ rows: sorted(state.starts), colour: COL.sel, width: 1.8 });
          if (state.active >= 0) g.push({ rows: [state.active], colour: COL.active, width: 2.6 });
          traj.matched = match;
          return g;
        },
        describe: function (s, j) {
          return "start " + (s + 1) + ": c(" + D.starts[s].join(", ") + ")\n(m + 1)-th distance at m = " +
            D.m[j] + ": " + fmt(D.trajectories[s][j]) + (D.kept.indexOf(s + 1) < 0 ? "\nsubsets not kept" : "");
        } });
      traj.brush = function (r, add) {
        if (!add) state.starts.clear();
        var hit = traj.rowsIn(r);
        hit.forEach(function (s) { state.starts.add(s); });
        if (hit.length) state.active = hit[0];
        else if (!state.starts.size) state.active = -1;
        update();
      };
    } else {
      traj = trajectories(left, { name: "distances", width: size.left,
        height: D.minOutside ? tall(size.left, 400, 260) : tall(size.left, 600, 320), x: steps,
        series: D.distances, cap: false, ylab: "Mahalanobis distance",
        title: "Forward plot of Mahalanobis distances (" + D.lines.length + " units)",
        marked: function (r) { return outRow[r] === 1; },
        highlight: function () {
          var rows = [];
          state.sel.forEach(function (i) { if (lineOf[i] !== undefined) rows.push(lineOf[i]); });
          return [{ rows: rows, colour: COL.sel, width: 2 }];
        },
        describe: function (r, j) { return unitText(D.lines[r] - 1, j); } });
      traj.brush = function (r, add) {
        if (!add) state.sel.clear();
        traj.rowsIn(r).forEach(function (k) { state.sel.add(D.lines[k] - 1); });
        update();
      };
      signalLine(traj);
      if (D.minOutside) mo = minOutsidePlot(left, size.left, tall(size.left, 330, 240));
    }
    splom = scatterMatrix(right, size.right);
    traj.drawBase();
    if (mo) mo.drawBase();
  }

  // ---- state: slider, R code, URL fragment -------------------------------
  var slider = document.getElementById("step"), out = document.getElementById("step-value");
  slider.max = steps.length - 1;
  slider.addEventListener("input", function () { state.t = +slider.value; update(); });
  document.getElementById("clear").addEventListener("click", function () {
    state.sel.clear(); state.starts.clear(); state.active = -1; update();
  });

  // Reads sel=, start= and m= from the fragment; a part that does not
  // decode (a malformed escape) is skipped, the others still apply.
  function readFragment() {
    var h = location.hash.replace(/^#/, "");
    h.split("&").forEach(function (kv) {
      var k = kv.split("=")[0], v;
      try { v = decodeURIComponent(kv.slice(k.length + 1)); } catch (err) { return; }
      var ints = v.split(",").map(Number).filter(function (x) { return x === Math.round(x) && x >= 1; });
      if (k === "sel") ints.forEach(function (u) { if (u <= n) state.sel.add(u - 1); });
      if (k === "start" && random) {
        ints.forEach(function (s) { if (s <= D.starts.length) state.starts.add(s - 1); });
        if (state.starts.size) state.active = sorted(state.starts)[0];
      }
      if (k === "m" && ints.length) {
        var t = bisect(steps, ints[0]);
        state.t = Math.max(0, t);
      }
    });
  }
  function writeFragment() {
    var parts = [];
    if (state.sel.size) parts.push("sel=" + sorted(state.sel).map(function (i) { return i + 1; }).join(","));
    if (random && state.starts.size) parts.push("start=" + sorted(state.starts).map(function (s) { return s + 1; }).join(","));
    parts.push("m=" + steps[state.t]);
    try { history.replaceState(null, "", "#" + parts.join("&")); } catch (err) { /* file URLs may refuse */ }
  }

  var firstDone = false;
  function update() {
    var m = steps[state.t];
    slider.value = state.t;
    out.textContent = "m = " + m;
    rUnits.textContent = rcode(sorted(state.sel).map(function (i) { return i + 1; }));
    if (random) {
      rStarts.textContent = rcode(sorted(state.starts).map(function (s) { return s + 1; }));
      var rows = subsetRows(), units = [];
      if (rows) for (var i = 0; i < n; i++) if (rows[state.t][i]) units.push(i + 1);
      rSubset.textContent = state.active < 0 ? "(select a start)" :
        rows ? "# start " + (state.active + 1) + " at m = " + m + "\n" + rcode(units) :
        "# the subsets of start " + (state.active + 1) + " were not kept";
    }
    traj.drawHi(-1);
    traj.stepLine(random ? Math.min(m, D.m[D.m.length - 1]) : m);
    if (mo) { mo.drawHi(); mo.stepLine(m); }
    splom.draw();
    if (firstDone) writeFragment();
  }

  build();
  readFragment();
  update();
  firstDone = true;
  // A new width of the window lays the views out again, once it settles.
  var built = layout(), resizing = null;
  window.addEventListener("resize", function () {
    clearTimeout(resizing);
    resizing = setTimeout(function () {
      var now = layout();
      if (now.left === built.left && now.right === built.right) return;
      built = now; build(); update();
    }, 150);
  });

  window.fsBrush = {
    data: D, state: state, views: views,
    drawn: function () { return drawn; },
    radius: splom.radius,
    stepIndex: function (m) { return steps.indexOf(m); },
    timing: { start: t0, painted: performance.now() }
  };
  requestAnimationFrame(function () { window.fsBrush.timing.frame = performance.now(); });
})();
