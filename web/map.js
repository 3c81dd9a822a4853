// The map page (index.html): the planner with search boxes, a map to click and drag on, and a
// route panel. The route engine runs in this page (engine.js: the planner compiled to WebAssembly,
// with the data set); the map's layers are drawn from the same data set: boundary lines, roads by
// class with the planner's colours and zoom rules, and place names by level.
//
// The route is kept in the URL's fragment: #from=Ankara&to=Istanbul&via=Kirsehir&avoid=ferry
// &type=distance&miles=1&long=1&alt=1; a place is a name ("Yenice, Ankara") or "lat,lon". A new
// route is pushed to the history, so that back and forward step through the routes.
//
// window.tarvikMap tells a test or a benchmark how the page stands (see `state` below).
'use strict';

(function () {
  // ---- What the page shows and knows ------------------------------------------------------------

  const SUGGESTIONS = 8;         // places in a completion list
  // The planner's map colours of the road classes (the standard 16 colours), and how wide each is
  // drawn. Classes 9..14 are 1..6 unpaved (dashed); 0 (connectors) and 15 (ferries) are not drawn
  // as roads; ferries are dashed blue lines.
  const EGA = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
               '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  const CLASS_COLOUR = [0, 12, 13, 5, 6, 2, 7, 9, 0, 12, 13, 5, 6, 2, 7, 0];
  const CLASS_WIDTH = [0, 3, 2.4, 1.5, 1.2, 1, 1, 1.6, 3.5, 3, 2.4, 1.5, 1.2, 1, 1, 1.5];
  const CLASS_NAME = ['connector', 'main state road', 'state road', 'provincial road', 'minor road',
                      'local road', 'track', 'urban through road', 'motorway'];
  // The classes and place levels the planner's map shows at each of its five zoom steps (bit 15-c
  // of the class mask is class c, bit 15-l of the level mask is level l).
  const ZOOM_CLASS_MASK = [0x60E0, 0x70F0, 0x71F1, 0x7BFB, 0x7FFF];
  const ZOOM_LEVEL_MASK = [0x8000, 0x8000, 0xC000, 0xE000, 0xF000];
  const ROUTE_COLOURS = ['#1f5fd1', '#7a4bb8', '#2f8f5b', '#c26b12'];

  const state = {
    ready: false,        // the engine and the map are loaded
    readyAt: null,       // when (ms since the page started loading)
    plans: 0,            // routes computed
    lastPlanMs: null,    // the engine's time for the last route
    routeShownAt: null,  // when the last route was drawn
    routes: [],          // the routes of the last answer (the engine's JSON)
    selected: 0,
    error: '',
    basemapFeatures: 0,
    dragUpdates: [],     // ms of each route update while a marker is dragged (planning, drawing)
  };
  window.tarvikMap = state;

  const $ = (id) => document.getElementById(id);
  const live = $('live');
  const errorLine = $('error');

  function say(text) {
    live.textContent = text;
  }
  function fail(text) {
    state.error = text;
    errorLine.textContent = text;
  }
  function clearError() {
    state.error = '';
    errorLine.textContent = '';
  }

  if (window.location.protocol === 'file:') {
    $('protocol-note').hidden = false;
    fail('Open this page over HTTP: it cannot load its engine from a file.');
    return;
  }

  // ---- The engine -------------------------------------------------------------------------------

  let engine = null;

  function answerText(pointer) {
    const size = engine._tarvik_answer_size();
    return new TextDecoder('utf-8').decode(engine.HEAPU8.subarray(pointer, pointer + size));
  }
  function withText(text, body) {
    const bytes = new TextEncoder().encode(text);
    const p = engine._malloc(bytes.length + 1);
    engine.HEAPU8.set(bytes, p);
    engine.HEAPU8[p + bytes.length] = 0;
    try {
      return body(p);
    } finally {
      engine._free(p);
    }
  }
  const call = {
    open: (dir) => JSON.parse(withText(dir, (p) => answerText(engine._tarvik_open(p)))),
    basemap: () => JSON.parse(answerText(engine._tarvik_basemap())),
    places: (text) => JSON.parse(withText(text, (p) => answerText(engine._tarvik_places(p, SUGGESTIONS)))),
    nearest: (lat, lon) => JSON.parse(answerText(engine._tarvik_nearest(lat, lon))),
    plan: (request) => JSON.parse(withText(JSON.stringify(request), (p) => answerText(engine._tarvik_plan(p)))),
    // The bytes of an export (the DOS listing is ISO 8859-1, the others UTF-8).
    exportBytes: (format) => withText(format, (p) => {
      const at = engine._tarvik_export(p);
      return engine.HEAPU8.slice(at, at + engine._tarvik_answer_size());
    }),
  };

  // ---- The map ----------------------------------------------------------------------------------

  const map = L.map('map', { preferCanvas: true, zoomSnap: 0.25, minZoom: 4, maxZoom: 13,
                             attributionControl: true, keyboard: true, worldCopyJump: false });
  map.attributionControl.setPrefix('');
  map.attributionControl.addAttribution('Places: GeoNames; borders: Natural Earth; roads generated');
  const renderer = L.canvas({ padding: 0.3 });
  map.setView([39, 35], 6);

  // The planner's zoom step (0: the whole country ... 4: closest) of a map zoom.
  function zoomStep(zoom) {
    return Math.max(0, Math.min(4, Math.floor(zoom) - 6));
  }

  const roadLayers = [];   // {cls, level, layer}
  let placeList = [];      // [name, lat, lon, level, rank]
  const labelLayer = L.layerGroup().addTo(map);

  function pairsToLines(points) {
    const lines = [];
    for (let i = 0; i + 3 < points.length; i += 4) {
      lines.push([[points[i], points[i + 1]], [points[i + 2], points[i + 3]]]);
    }
    return lines;
  }

  function drawBasemap(base) {
    L.polyline(pairsToLines(base.boundaries), { renderer, color: EGA[3], weight: 1.6, opacity: 0.9,
                                                interactive: false }).addTo(map);
    // Minor classes first, so that the main roads lie on top.
    const order = (c) => (c === 8 ? 20 : c === 1 || c === 9 ? 19 : c === 2 || c === 10 ? 18 : 10 - (c % 8));
    const roads = base.roads.filter((r) => r.class !== 0).sort((a, b) => order(a.class) - order(b.class));
    for (const r of roads) {
      const cls = r.class;
      const lines = r.lines.map((flat) => {
        const line = [];
        for (let i = 0; i + 1 < flat.length; i += 2) line.push([flat[i], flat[i + 1]]);
        return line;
      });
      const style = {
        renderer, interactive: false, color: cls === 15 ? '#3a78c8' : EGA[CLASS_COLOUR[cls]],
        weight: CLASS_WIDTH[cls], opacity: cls % 8 >= 3 && cls % 8 <= 6 ? 0.6 : 1, lineCap: 'round',
        dashArray: cls >= 9 ? '4 4' : null,
      };
      const group = L.layerGroup();
      if (cls === 8 || cls === 1 || cls === 2) {
        // Main roads have a light casing, so that they stand out from the roads they cross.
        L.polyline(lines, { renderer, interactive: false, color: '#ffffff', weight: CLASS_WIDTH[cls] + 2.5,
                            lineCap: 'round' }).addTo(group);
      }
      L.polyline(lines, style).addTo(group);
      roadLayers.push({ cls, level: r.level, layer: group });
      state.basemapFeatures += lines.length;
    }
    placeList = base.places;
    showLayersForZoom();
  }

  function showLayersForZoom() {
    const z = zoomStep(map.getZoom());
    for (const r of roadLayers) {
      const visible = ((ZOOM_CLASS_MASK[z] >> (15 - r.cls)) & 1) && ((ZOOM_LEVEL_MASK[z] >> (15 - r.level)) & 1);
      if (visible && !map.hasLayer(r.layer)) r.layer.addTo(map);
      else if (!visible && map.hasLayer(r.layer)) map.removeLayer(r.layer);
    }
    showLabels();
  }

  // Place names of the levels the zoom step shows, in the view, without overlapping: the most
  // important first (level 0 is the highest), each one taking a cell of the screen.
  function showLabels() {
    labelLayer.clearLayers();
    const z = zoomStep(map.getZoom());
    const bounds = map.getBounds().pad(0.1);
    const taken = new Set();
    // Labels are the sparser the farther out: a cell of the screen each.
    const cellW = [170, 150, 130, 120, 110][z], cellH = [44, 40, 34, 30, 26][z];
    // Province seats at every zoom, then the places of the levels the zoom step shows; minor places
    // only close in.
    const candidates = placeList.filter((p) => (p[4] === 0 || ((ZOOM_LEVEL_MASK[z] >> (15 - p[3])) & 1)) &&
                                                (p[4] < 5 || z >= 3) && bounds.contains([p[1], p[2]]));
    candidates.sort((a, b) => a[4] - b[4]);
    let shown = 0;
    for (const p of candidates) {
      if (shown >= 250) break;
      const pt = map.latLngToContainerPoint([p[1], p[2]]);
      const key = Math.floor(pt.x / cellW) + ':' + Math.floor(pt.y / cellH);
      if (taken.has(key)) continue;
      taken.add(key);
      ++shown;
      const size = p[4] === 0 ? 'l0' : p[4] <= 2 ? 'l1' : 'l2';
      L.marker([p[1], p[2]], {
        interactive: false, keyboard: false,
        icon: L.divIcon({ className: 'place-label ' + size, html: '<span></span>', iconSize: null }),
      }).addTo(labelLayer).getElement().firstChild.textContent = p[0];
    }
  }
  map.on('zoomend', showLayersForZoom);
  map.on('moveend', showLabels);

  // ---- Places: the From, To and via points ------------------------------------------------------

  // A point: {text (what the box shows and the request names), lat, lon}; null when empty.
  const points = { from: null, to: null, vias: [] };
  const markers = { from: null, to: null, vias: [] };
  let draggedMarker = null;  // the marker being dragged
  // A drag that ends where the map moved away from under the pointer ends in a click on the map,
  // which is not one.
  const CLICK_AFTER_DRAG_MS = 400;
  let lastDragEnd = -Infinity;

  function pointRequestText(p) {
    return p.coordinates ? p.lat.toFixed(5) + ',' + p.lon.toFixed(5) : p.text;
  }

  function markerIcon(kind, label) {
    return L.divIcon({ className: 'pin pin-' + kind, html: '<span>' + label + '</span>', iconSize: [34, 34],
                       iconAnchor: [17, 17] });
  }

  function placeMarker(slot, index) {
    const p = slot === 'via' ? points.vias[index] : points[slot];
    const old = slot === 'via' ? markers.vias[index] : markers[slot];
    if (!p || p.lat === undefined) {
      if (old) map.removeLayer(old);
      if (slot === 'via') markers.vias[index] = null;
      else markers[slot] = null;
      return;
    }
    if (old) {
      if (old !== draggedMarker) old.setLatLng([p.lat, p.lon]);  // a marker in the hand stays under it
      return;
    }
    const label = slot === 'from' ? 'A' : slot === 'to' ? 'B' : String(index + 1);
    const title = slot === 'from' ? 'Start' : slot === 'to' ? 'Destination' : 'Via point ' + (index + 1);
    const m = L.marker([p.lat, p.lon], { draggable: true, icon: markerIcon(slot, label), title, alt: title,
                                         keyboard: true, riseOnHover: true, autoPan: true });
    m.on('dragstart', () => { draggedMarker = m; });
    m.on('drag', () => draggedTo(m, false));
    m.on('dragend', () => {
      draggedMarker = null;
      draggedTo(m, true);
    });
    m.addTo(map);
    if (slot === 'via') markers.vias[index] = m;
    else markers[slot] = m;
  }

  function refreshMarkers() {
    for (const m of markers.vias) if (m) map.removeLayer(m);
    markers.vias = [];
    placeMarker('from');
    placeMarker('to');
    points.vias.forEach((_, i) => placeMarker('via', i));
  }

  function slotOfMarker(m) {
    if (m === markers.from) return ['from', 0];
    if (m === markers.to) return ['to', 0];
    return ['via', markers.vias.indexOf(m)];
  }

  // A point set from a position: snapped onto the nearest road; null when every road is too far
  // (snapRefusal then says so).
  let snapRefusal = '';
  function snappedPoint(latlng) {
    const near = call.nearest(latlng.lat, latlng.lng);
    if (!near.ok) {
      snapRefusal = 'There is no road within ' + near.limit_km + ' km of that point';
      return null;
    }
    const text = near.name || near.lat.toFixed(4) + ', ' + near.lon.toFixed(4);
    return { text, lat: near.lat, lon: near.lon, coordinates: true };
  }

  // Dragging a marker: the route follows while it moves (one planning per frame at most), and the
  // marker snaps to the road when it is let go.
  let dragFrame = null;
  function draggedTo(m, done) {
    const [slot, index] = slotOfMarker(m);
    const p = snappedPoint(m.getLatLng());
    if (!p) {
      if (done) {
        fail(snapRefusal + '; the marker goes back.');
        refreshMarkers();
      }
      return;
    }
    if (slot === 'via') points.vias[index] = p;
    else points[slot] = p;
    if (done) {
      lastDragEnd = performance.now();
      m.setLatLng([p.lat, p.lon]);
      fillInputs();
      route({ push: true, fit: false });  // the view stays where the hand put the marker
      return;
    }
    if (dragFrame === null) {
      dragFrame = requestAnimationFrame(() => {
        dragFrame = null;
        // The update's cost: planning and the layers' update now, and the map's redraw, which runs
        // at the start of the next frame (before this callback there).
        const started = performance.now();
        route({ push: false, quiet: true });
        const planned = performance.now() - started;
        requestAnimationFrame((frameStart) => state.dragUpdates.push(planned + performance.now() - frameStart));
      });
    }
  }

  map.on('click', (e) => {
    if (performance.now() - lastDragEnd < CLICK_AFTER_DRAG_MS) return;  // the end of a drag, not a click
    const p = snappedPoint(e.latlng);
    if (!p) {
      fail(snapRefusal + ': click nearer to a road.');
      return;
    }
    clearError();
    if (!points.from) points.from = p;
    else points.to = p;
    fillInputs();
    refreshMarkers();
    if (points.from && points.to) route({ push: true });
    else say('Start set at ' + p.text + '. Click the map again, or type, for the destination.');
  });

  // ---- The search boxes -------------------------------------------------------------------------

  // Wires a text box as a combobox over the engine's completion: the list follows what is typed
  // (also composed, pasted or dictated text: the input event), Up and Down choose, Enter takes the
  // chosen place or the first, Escape closes the list.
  function combobox(input, list, onPick) {
    let options = [];
    let active = -1;
    function close() {
      list.hidden = true;
      input.setAttribute('aria-expanded', 'false');
      input.removeAttribute('aria-activedescendant');
      active = -1;
    }
    function show() {
      list.textContent = '';
      options.forEach((o, i) => {
        const li = document.createElement('li');
        li.id = list.id + '-' + i;
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', i === active ? 'true' : 'false');
        li.textContent = o.label;
        if (o.province && o.label.indexOf(',') < 0) {
          const small = document.createElement('span');
          small.className = 'province';
          small.textContent = o.province;
          li.appendChild(small);
        }
        li.addEventListener('pointerdown', (e) => e.preventDefault());  // the box keeps the focus
        li.addEventListener('click', () => pick(i));
        list.appendChild(li);
      });
      list.hidden = options.length === 0;
      input.setAttribute('aria-expanded', options.length ? 'true' : 'false');
      if (active >= 0) {
        input.setAttribute('aria-activedescendant', list.id + '-' + active);
        list.children[active].scrollIntoView({ block: 'nearest' });
      } else {
        input.removeAttribute('aria-activedescendant');
      }
    }
    function update() {
      const text = input.value.trim();
      options = text && engine ? call.places(text) : [];
      active = -1;
      show();
    }
    function pick(i) {
      const o = options[i];
      if (!o) return;
      input.value = o.label;
      close();
      onPick({ text: o.label, lat: o.lat, lon: o.lon });
    }
    input.addEventListener('input', update);
    input.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        if (!options.length) update();
        if (!options.length) return;
        e.preventDefault();
        const step = e.key === 'ArrowDown' ? 1 : -1;
        active = (active + step + options.length) % options.length;
        show();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (!list.hidden && options.length) pick(active >= 0 ? active : 0);
        else if (input.value.trim()) onPick({ text: input.value.trim() }, true);
      } else if (e.key === 'Escape' && !list.hidden) {
        e.preventDefault();
        close();
      }
    });
    input.addEventListener('blur', close);
    return { close, update };
  }

  const fromInput = $('from');
  const toInput = $('to');
  combobox(fromInput, $('from-list'), (p) => {
    points.from = p;
    refreshMarkers();
    if (points.to) route({ push: true });
    else toInput.focus();
  });
  combobox(toInput, $('to-list'), (p) => {
    points.to = p;
    refreshMarkers();
    if (points.from) route({ push: true });
    else fromInput.focus();
  });

  // A box's text that is not the place it showed is the place typed (taken when routing).
  function takeTyped() {
    for (const [input, slot] of [[fromInput, 'from'], [toInput, 'to']]) {
      const text = input.value.trim();
      if (!text) points[slot] = null;
      else if (!points[slot] || points[slot].text !== text) points[slot] = { text };
    }
    document.querySelectorAll('#vias input').forEach((input, i) => {
      const text = input.value.trim();
      if (text && (!points.vias[i] || points.vias[i].text !== text)) points.vias[i] = { text };
    });
  }

  function fillInputs() {
    fromInput.value = points.from ? points.from.text : '';
    toInput.value = points.to ? points.to.text : '';
    renderVias();
  }

  // The via points' boxes, each with its own completion and a button to remove it.
  function renderVias() {
    const box = $('vias');
    box.textContent = '';
    points.vias.forEach((p, i) => {
      const row = document.createElement('div');
      row.className = 'place-row';
      const id = 'via-' + i;
      row.innerHTML = '<label for="' + id + '">Via ' + (i + 1) + '</label><div class="combo"><input id="' + id +
          '" type="text" role="combobox" aria-autocomplete="list" aria-expanded="false" aria-controls="' + id +
          '-list" spellcheck="false" autocapitalize="words"><ul id="' + id +
          '-list" class="suggestions" role="listbox" hidden></ul></div><button type="button" class="remove" ' +
          'aria-label="Remove via point ' + (i + 1) + '">&times;</button>';
      box.appendChild(row);
      const input = row.querySelector('input');
      input.value = p ? p.text : '';
      row.querySelector('ul').setAttribute('aria-label', 'Places for via point ' + (i + 1));
      combobox(input, row.querySelector('ul'), (picked) => {
        points.vias[i] = picked;
        refreshMarkers();
        if (points.from && points.to) route({ push: true });
      });
      row.querySelector('.remove').addEventListener('click', () => {
        points.vias.splice(i, 1);
        renderVias();
        refreshMarkers();
        if (points.from && points.to) route({ push: true });
        else say('Via point removed.');
      });
    });
  }

  $('add-via').addEventListener('click', () => {
    takeTyped();
    points.vias.push(null);
    renderVias();
    const inputs = document.querySelectorAll('#vias input');
    inputs[inputs.length - 1].focus();
  });
  $('swap').addEventListener('click', () => {
    takeTyped();
    [points.from, points.to] = [points.to, points.from];
    points.vias.reverse();
    fillInputs();
    refreshMarkers();
    if (points.from && points.to) route({ push: true });
  });
  $('clear').addEventListener('click', () => {
    points.from = points.to = null;
    points.vias = [];
    fillInputs();
    refreshMarkers();
    showRoutes([]);
    clearError();
    say('Cleared.');
    history.pushState(null, '', window.location.pathname + window.location.search);
    fromInput.focus();
  });
  $('route-form').addEventListener('submit', (e) => {
    e.preventDefault();
    takeTyped();
    route({ push: true });
  });
  for (const input of document.querySelectorAll('#options input')) {
    input.addEventListener('change', () => {
      if (input.name === 'engine') return;
      if (points.from && points.to) route({ push: true });
    });
  }

  // ---- Routing ----------------------------------------------------------------------------------

  function options() {
    return {
      type: document.querySelector('input[name=type]:checked').value,
      avoid: [...document.querySelectorAll('input[name=avoid]:checked')].map((i) => i.value),
      miles: $('miles').checked,
      long: $('long').checked,
    };
  }

  function request() {
    const o = options();
    const places = [points.from, ...points.vias.filter((v) => v), points.to].map(pointRequestText);
    return { places, type: o.type, avoid: o.avoid, miles: o.miles, long: o.long,
             alternatives: points.vias.filter((v) => v).length === 0 };
  }

  // Plans the route of the boxes and the options, draws it and fills the panel. push: the route
  // goes into the URL as a new history entry; quiet: while dragging (no announcement, no fit).
  function route({ push = false, quiet = false, fit = !quiet } = {}) {
    if (!engine) return;
    if (!points.from || !points.to) {
      if (!quiet) fail(!points.from ? 'Type or click a start.' : 'Type or click a destination.');
      return;
    }
    const started = performance.now();
    const answer = call.plan(request());
    state.lastPlanMs = performance.now() - started;
    ++state.plans;
    if (!answer.ok) {
      if (!quiet) {
        fail(answer.message);
        say('');
      }
      if (!quiet) showRoutes([]);
      return;
    }
    clearError();
    const r = answer.route;
    // Places taken by name get their positions from the answer (a name typed without choosing).
    const ends = [r.from, ...r.vias, r.to];
    const named = [points.from, ...points.vias.filter((v) => v), points.to];
    named.forEach((p, i) => {
      if (ends[i] && ends[i].lat !== undefined && ends[i].lat !== null && !p.coordinates) {
        p.lat = ends[i].lat;
        p.lon = ends[i].lon;
      }
    });
    refreshMarkers();
    state.listing = answer.text;
    showRoutes(r.routes, fit);
    if (!quiet) {
      const main = r.routes[0];
      say('Route from ' + points.from.text + ' to ' + points.to.text + ': ' + totalsText(main) +
          (r.routes.length > 1 ? '; ' + (r.routes.length - 1) + ' alternatives' : '') + '.');
    }
    if (push) pushUrl();
  }

  const routeLayer = L.layerGroup().addTo(map);
  let routeLines = [];

  function distanceText(km) {
    const miles = $('miles').checked;
    const v = miles ? km / 1.609344 : km;
    return (v >= 100 ? Math.round(v) : Math.round(v * 10) / 10) + (miles ? ' mi' : ' km');
  }
  function timeText(min) {
    const m = Math.round(min);
    return m >= 60 ? Math.floor(m / 60) + ' h ' + (m % 60) + ' min' : m + ' min';
  }
  function totalsText(route) {
    return distanceText(route.distance_km) + ', ' + timeText(route.duration_min);
  }

  function showRoutes(routes, fit = false) {
    state.routes = routes;
    state.selected = 0;
    routeLayer.clearLayers();
    routeLines = [];
    $('result').hidden = routes.length === 0;
    if (!routes.length) return;
    routes.forEach((r, k) => {
      const line = (r.geometry && r.geometry.coordinates || []).map((c) => [c[1], c[0]]);
      const casing = L.polyline(line, { renderer, color: '#ffffff', weight: 9, opacity: 0.9, interactive: false });
      const stroke = L.polyline(line, { renderer, color: ROUTE_COLOURS[k % ROUTE_COLOURS.length], weight: 5,
                                        opacity: 0.95, className: 'route-line' });
      stroke.on('click', (e) => {
        L.DomEvent.stop(e);
        select(k);
      });
      stroke.on('mousedown', (e) => startLineDrag(e, k));
      routeLines.push({ casing, stroke, line });
    });
    const alternatives = $('alternative-list');
    alternatives.textContent = '';
    routes.forEach((r, k) => {
      const label = document.createElement('label');
      label.innerHTML = '<input type="radio" name="alternative" value="' + k + '"> <span class="swatch" style="background:' +
          ROUTE_COLOURS[k % ROUTE_COLOURS.length] + '"></span> ';
      label.appendChild(document.createTextNode((k === 0 ? 'Best route' : 'Alternative ' + k) + ': ' + totalsText(r)));
      label.querySelector('input').addEventListener('change', () => select(k));
      alternatives.appendChild(label);
    });
    $('alternatives').hidden = routes.length < 2;
    select(0, fit);
    state.routeShownAt = performance.now();
  }

  // Shows route k as the chosen one: on top and bold on the map, its totals and stops in the panel.
  function select(k, fit = false) {
    state.selected = k;
    routeLayer.clearLayers();
    const order = routeLines.map((_, i) => i).filter((i) => i !== k).concat([k]);
    for (const i of order) {
      const { casing, stroke } = routeLines[i];
      stroke.setStyle({ opacity: i === k ? 0.95 : 0.55, weight: i === k ? 6 : 4 });
      casing.addTo(routeLayer);
      stroke.addTo(routeLayer);
    }
    const radio = document.querySelector('input[name=alternative][value="' + k + '"]');
    if (radio) radio.checked = true;
    const r = state.routes[k];
    const totals = $('totals');
    totals.textContent = totalsText(r);
    totals.dataset.km = r.distance_km;
    totals.dataset.min = r.duration_min;
    const body = document.querySelector('#stops tbody');
    body.textContent = '';
    for (const s of r.stops) {
      const tr = document.createElement('tr');
      const cells = [s.name, s.road, s.total_min !== undefined ? timeText(s.total_min) : '',
                     s.total_km !== undefined ? distanceText(s.total_km) : ''];
      cells.forEach((text, i) => {
        const td = document.createElement(i === 0 ? 'th' : 'td');
        if (i === 0) td.scope = 'row';
        if (i >= 2) td.className = 'num';
        td.textContent = text;
        tr.appendChild(td);
      });
      body.appendChild(tr);
    }
    $('listing').textContent = state.listing || '';
    if (fit && routeLines[k].line.length) {
      const all = L.latLngBounds(routeLines.flatMap((l) => l.line));
      map.fitBounds(all, Object.assign({ maxZoom: 11, animate: false }, panelPadding()));
    }
  }

  // What the panel covers of the map, so that a fitted route stays in sight: {paddingTopLeft,
  // paddingBottomRight} for fitBounds.
  function panelPadding() {
    const panel = $('panel');
    const r = panel.getBoundingClientRect();
    if (panel.classList.contains('collapsed') || r.width === 0) return { padding: [30, 30] };
    // Room for the markers at the ends, away from the edge where dragging would pan the map.
    const room = 60;
    if (r.width < window.innerWidth * 0.9) {
      return { paddingTopLeft: [r.right + room, room], paddingBottomRight: [room, room] };
    }
    return { paddingTopLeft: [room / 2, room], paddingBottomRight: [room / 2, window.innerHeight - r.top + room / 2] };
  }

  // Dragging the route line adds a via point there: it is put between the two points of the
  // route whose detour it makes the least, follows the pointer, and is snapped when let go.
  function startLineDrag(e, k) {
    if (e.originalEvent && e.originalEvent.button !== 0) return;
    L.DomEvent.stop(e);
    takeTyped();
    const chain = [points.from, ...points.vias, points.to];
    const at = e.latlng;
    let best = 0, bestCost = Infinity;
    for (let i = 0; i + 1 < chain.length; ++i) {
      const a = L.latLng(chain[i].lat, chain[i].lon), b = L.latLng(chain[i + 1].lat, chain[i + 1].lon);
      const cost = a.distanceTo(at) + at.distanceTo(b) - a.distanceTo(b);
      if (cost < bestCost) best = i, bestCost = cost;
    }
    const p = snappedPoint(at);
    if (!p) return;
    points.vias.splice(best, 0, p);
    renderVias();
    refreshMarkers();
    map.dragging.disable();
    let frame = null;
    const move = (ev) => {
      const q = snappedPoint(ev.latlng);
      if (!q) return;
      points.vias[best] = q;
      if (markers.vias[best]) markers.vias[best].setLatLng(ev.latlng);
      if (frame === null) {
        frame = requestAnimationFrame(() => {
          frame = null;
          route({ quiet: true });
        });
      }
    };
    const up = () => {
      lastDragEnd = performance.now();
      map.off('mousemove', move);
      map.off('mouseup', up);
      map.dragging.enable();
      fillInputs();
      refreshMarkers();
      route({ push: true, fit: false });
    };
    map.on('mousemove', move);
    map.on('mouseup', up);
  }

  // ---- Downloads and print ----------------------------------------------------------------------

  const DOWNLOADS = {
    gpx: ['tarvik-route.gpx', 'application/gpx+xml'],
    geojson: ['tarvik-route.geojson', 'application/geo+json'],
    text: ['tarvik-route.txt', 'text/plain;charset=utf-8'],
    dos: ['ROUTE.TXT', 'text/plain;charset=iso-8859-1'],
  };
  for (const button of document.querySelectorAll('[data-download]')) {
    button.addEventListener('click', () => {
      const [name, type] = DOWNLOADS[button.dataset.download];
      const bytes = call.exportBytes(button.dataset.download);
      if (!bytes.length) {
        fail('This route has more stops than a listing holds; GeoJSON and GPX have them all.');
        return;
      }
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
      say(name + ' downloaded.');
    });
  }
  $('print').addEventListener('click', () => window.print());

  // ---- The route in the URL ---------------------------------------------------------------------

  function hashOfRoute() {
    const q = new URLSearchParams();
    if (points.from) q.set('from', pointRequestText(points.from));
    for (const v of points.vias) if (v) q.append('via', pointRequestText(v));
    if (points.to) q.set('to', pointRequestText(points.to));
    const o = options();
    if (o.type !== 'time') q.set('type', o.type);
    if (o.avoid.length) q.set('avoid', o.avoid.join(','));
    if (o.miles) q.set('miles', '1');
    if (o.long) q.set('long', '1');
    return '#' + q.toString();
  }
  function pushUrl() {
    const hash = hashOfRoute();
    if (hash !== window.location.hash) history.pushState(null, '', hash);
  }

  const LATLON = /^(-?\d+(?:\.\d+)?),\s*(-?\d+(?:\.\d+)?)$/;
  function pointOfText(text) {
    const m = LATLON.exec(text);
    if (!m) return { text };
    const p = snappedPoint(L.latLng(parseFloat(m[1]), parseFloat(m[2])));
    return p || { text };
  }

  // Takes the route of the URL (on load, back and forward); true when it names one.
  function restoreFromUrl() {
    const q = new URLSearchParams(window.location.hash.slice(1));
    const type = q.get('type') || 'time';
    for (const r of document.querySelectorAll('input[name=type]')) r.checked = r.value === type;
    const avoid = (q.get('avoid') || '').split(',');
    for (const c of document.querySelectorAll('input[name=avoid]')) c.checked = avoid.includes(c.value);
    $('miles').checked = q.get('miles') === '1';
    $('long').checked = q.get('long') === '1';
    points.from = q.get('from') ? pointOfText(q.get('from')) : null;
    points.to = q.get('to') ? pointOfText(q.get('to')) : null;
    points.vias = q.getAll('via').map(pointOfText);
    fillInputs();
    refreshMarkers();
    if (points.from && points.to) {
      route({ push: false });
      return true;
    }
    showRoutes([]);
    return false;
  }
  window.addEventListener('popstate', () => restoreFromUrl());

  // ---- The panel as a sheet on a phone ----------------------------------------------------------

  $('sheet-toggle').addEventListener('click', () => {
    const panel = $('panel');
    const collapsed = panel.classList.toggle('collapsed');
    $('sheet-toggle').setAttribute('aria-expanded', String(!collapsed));
    $('sheet-toggle').textContent = collapsed ? 'Show panel' : 'Hide panel';
    setTimeout(() => map.invalidateSize(), 250);
  });

  // For a test or a benchmark: the page position of a WGS84 position on the map, and the points.
  window.tarvikMapPoint = (lat, lon) => {
    const p = map.latLngToContainerPoint([lat, lon]);
    const box = map.getContainer().getBoundingClientRect();
    return { x: box.left + p.x, y: box.top + p.y };
  };
  window.tarvikMapPoints = () => JSON.parse(JSON.stringify(points));
  window.tarvikMapWasmBytes = () => (engine ? engine.HEAPU8.length : 0);
  // The basemap and the routes between the pairs of places as GeoJSON, for a peer page to draw.
  window.tarvikMapGeoJson = (...pairs) => {
    const base = call.basemap();
    const features = [];
    const line = (coordinates, properties) => features.push({ type: 'Feature', properties,
                                                              geometry: { type: 'LineString', coordinates } });
    for (let i = 0; i + 3 < base.boundaries.length; i += 4) {
      const b = base.boundaries;
      line([[b[i + 1], b[i]], [b[i + 3], b[i + 2]]], { colour: EGA[3], weight: 1.6 });
    }
    for (const r of base.roads) {
      if (r.class === 0) continue;
      for (const flat of r.lines) {
        const c = [];
        for (let i = 0; i + 1 < flat.length; i += 2) c.push([flat[i + 1], flat[i]]);
        line(c, { colour: EGA[CLASS_COLOUR[r.class]], weight: CLASS_WIDTH[r.class] });
      }
    }
    for (const p of base.places) {
      features.push({ type: 'Feature', properties: { name: p[0] }, geometry: { type: 'Point', coordinates: [p[2], p[1]] } });
    }
    const routes = pairs.map((places) => {
      call.plan({ places, alternatives: false });
      return JSON.parse(new TextDecoder().decode(call.exportBytes('geojson')));
    });
    return { basemap: { type: 'FeatureCollection', features }, routes };
  };

  // ---- Start ------------------------------------------------------------------------------------

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('tarvik: no offline copy: ' + e));
  }

  say('Loading the map ...');
  createTarvikEngine({ locateFile: (name) => name }).then((module) => {
    engine = module;
    const opened = call.open('/data');
    if (!opened.ok) {
      fail(opened.message);
      return;
    }
    const b = opened.bounds;
    map.fitBounds([[b[0], b[1]], [b[2], b[3]]], Object.assign({ animate: false }, panelPadding()));
    drawBasemap(call.basemap());
    state.ready = true;
    state.readyAt = performance.now();
    if (!restoreFromUrl()) say('Type a start and a destination, or click the map.');
  }, (e) => fail('The route engine could not be started: ' + e));
})();
