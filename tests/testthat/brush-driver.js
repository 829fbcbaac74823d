// Drives a brush page in the browser for the tests: performs the actions of
// window.__plan through the page's own event handlers and writes what the
// page then shows, with any errors, as JSON into <pre id="results">.
window.addEventListener("load", function () {
  var out = { errors: window.__errors, records: [] };
  function pre(id) { var e = document.getElementById(id); return e ? e.textContent : null; }
  function fire(target, type, x, y, shift) {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x,
      clientY: y, button: 0, buttons: type === "mouseup" ? 0 : 1, shiftKey: !!shift, view: window }));
  }
  // Units drawn filled and hollow in the panels of points, read from the
  // canvas pixels at the centres of points with no other point nearby, in
  // every such panel.
  function pixels() {
    var res = { filled: [], hollow: [] };
    Object.keys(window.fsBrush.views).forEach(function (name) {
      var p = window.fsBrush.views[name];
      if (!p.cx) return;
      var one = panelPixels(p);
      res.filled = res.filled.concat(one.filled); res.hollow = res.hollow.concat(one.hollow);
    });
    return res;
  }
  function panelPixels(p) {
    var fs = window.fsBrush, D = fs.data, ctx = p.base;
    var dpr = ctx.canvas.width / p.w, r = fs.radius, pts = [];
    for (var i = 0; i < D.n; i++) pts.push([p.x(p.cx[i]), p.y(p.cy[i])]);
    var filled = [], hollow = [];
    for (i = 0; i < D.n; i++) {
      var alone = true;
      for (var j = 0; j < D.n && alone; j++)
        if (j !== i && Math.hypot(pts[i][0] - pts[j][0], pts[i][1] - pts[j][1]) < r + 2.5) alone = false;
      if (!alone) continue;
      var a = ctx.getImageData(Math.round(pts[i][0] * dpr), Math.round(pts[i][1] * dpr), 1, 1).data[3];
      (a > 128 ? filled : hollow).push(i + 1);
    }
    return { filled: filled, hollow: hollow };
  }
  function record(tag) {
    var fs = window.fsBrush;
    out.records.push({ tag: tag, units: pre("rcode"), starts: pre("rcode-starts"),
      subset: pre("rcode-subset"), m: fs.data.steps[+document.getElementById("step").value],
      drawn: fs.drawn().filled, pixels: pixels(),
      hash: location.hash });
  }
  // What the reader sees of the layout: the widths of the page and of the
  // window, every text of the plots that leaves its plot's SVG, the signal
  // labels and the legends' first lines, with where they lie in their plot.
  function layout() {
    var res = { window: window.innerWidth, scrollWidth: document.documentElement.scrollWidth,
                clientWidth: document.documentElement.clientWidth, outside: [], signal: [],
                legend: [], ranges: [], title: document.title };
    Object.keys(window.fsBrush.views).forEach(function (name) {
      var p = window.fsBrush.views[name], box = p.svg.getBoundingClientRect();
      Array.prototype.forEach.call(p.svg.querySelectorAll("text"), function (t) {
        var r = t.getBoundingClientRect();
        var within = r.left >= box.left - 0.5 && r.right <= box.right + 0.5 &&
          r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
        if (!within) res.outside.push(name + ": " + t.textContent);
        var cls = t.getAttribute("class");
        if (cls === "range") res.ranges.push(name + ": " + t.textContent);
        if (cls === "signal-label" || cls === "legend-source")
          res[cls === "signal-label" ? "signal" : "legend"].push({ view: name, text: t.textContent,
            inPlot: r.left >= box.left + p.mg.l - 0.5 && r.right <= box.right - p.mg.r + 0.5 &&
              r.top >= box.top + p.mg.t - 0.5 });
      });
    });
    return res;
  }
  try {
    if (!window.fsBrush) throw new Error("the page did not start");
    out.layout = layout();
    out.labels = window.fsBrush.data.labels;
    out.vars = window.fsBrush.data.vars;
    record("initial");
    (window.__plan.actions || []).forEach(function (a) {
      if (a.do === "brush") {
        var p = window.fsBrush.views[a.view];
        var c0 = p.toClient(a.x0, a.y1), c1 = p.toClient(a.x1, a.y0);
        fire(p.svg, "mousedown", c0.x, c0.y, a.shift);
        fire(p.svg, "mousemove", (c0.x + c1.x) / 2, (c0.y + c1.y) / 2, a.shift);
        fire(p.svg, "mousemove", c1.x, c1.y, a.shift);
        fire(p.svg, "mouseup", c1.x, c1.y, a.shift);
      } else if (a.do === "key") {
        document.dispatchEvent(new KeyboardEvent("keydown", { key: a.key, bubbles: true }));
      } else if (a.do === "probe") {
        // The colours (hex RGB) of the base canvas of a view at points in
        // data coordinates, a.x and a.y, moved right by a.dx px (the ring
        // of a hollow point).
        var v = window.fsBrush.views[a.view], c = v.base, k = c.canvas.width / v.w;
        out.probes = (out.probes || []).concat([a.x.map(function (x, i) {
          var px = c.getImageData(Math.round((v.x(x) + (a.dx || 0)) * k), Math.round(v.y(a.y[i]) * k),
                                  1, 1).data;
          return "#" + [px[0], px[1], px[2]].map(function (b) {
            return (b < 16 ? "0" : "") + b.toString(16); }).join("").toUpperCase();
        })]);
        return;
      } else if (a.do === "slider") {
        var s = document.getElementById("step");
        s.value = window.fsBrush.stepIndex(a.m);
        s.dispatchEvent(new Event("input", { bubbles: true }));
      }
      record(a.tag || a.do);
    });
    out.timing = window.fsBrush.timing;
    out.timing.loaded = performance.now();
  } catch (e) {
    out.errors.push("driver: " + e.message);
  }
  var res = document.createElement("pre");
  res.id = "results";
  res.textContent = JSON.stringify(out);
  document.body.appendChild(res);
});
