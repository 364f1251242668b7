/*
  Tesselink web player.
  Plays the animations of a page: each animation script fills the tables below, indexed by the
  animation id; the player builds the elements in front of the script element that names the
  animation and copies the changed blocks of every frame from the tile sheet onto one surface.

  Timing: frame k is due when the animation's clock reaches the sum of the durations before it.
  The clock is the page's monotonic time scaled by the speed; the player wakes once when the next
  frame is due and draws it, a late frame is skipped to the one due, and nothing runs while the
  animation is paused, hidden or scrolled out of view.

  Layout rule of this file: the self-contained page joins its lines, trimmed, without any
  separator. So there are no line comments, every statement ends with a semicolon, and no line
  break stands where two tokens would run together when the lines are joined.
*/
var Tesselink_init_allinone;
var Tesselink_already_run;
var Tesselink_play = Tesselink_play || {};
var Tesselink_force = Tesselink_force || {};
var Tesselink_wait = Tesselink_wait || {};
var Tesselink_xpos = Tesselink_xpos || {};
var Tesselink_img_src, Tesselink_delay, Tesselink_blocs_durations, Tesselink_blocs_coords;
var Tesselink_width, Tesselink_height, Tesselink_btns, Tesselink_btns_style, Tesselink_btns_hover;
var Tesselink_btns_pos, Tesselink_btns_col, Tesselink_btns_fw, Tesselink_lab_style;
var Tesselink_progressvalue, Tesselink_modediv;
var Tesselink_init, Tesselink_insertdiv, Tesselink_animate, Tesselink_run;
var Tesselink_insert_slider_btn, Tesselink_in_m, Tesselink_out_m, Tesselink_pp, Tesselink_sp;
var Tesselink_c_b, Tesselink_mv_b, Tesselink_in_b, Tesselink_out_b, SetTessProgress, Tesselink_picture;
var include, isIE, wrapFunction;
if (!Tesselink_already_run) {
  Tesselink_already_run = 1;
  (function () {
    var SEEK_STEP_MS = 5000;
    var BAR_HEIGHT = 42;
    var FADE_STEP_MS = 36;
    var FADE_HOLD_MS = 8000;
    var SPEED_MAX = 9.6;
    var SPEED_MIN = 0.1;
    var BTN_COLOUR = '#363636';
    var TRACK_COLOUR = '#6b6b6b';
    var FILL_COLOUR = '#ff3b30';
    var PROGRESS_MS = 250;
    var WEBSITE = '@TESSELINK_WEBSITE_URL@';
    var fadeTimers = {};
    var players = {};
    var surfaces = {};
    var spareWorker = null;
    var NONE = [];
    var requested = {};
    var versions = {};
    var allInOneStarted = false;
    var viewWatcher = null;

    Tesselink_img_src = {};
    Tesselink_delay = {};
    Tesselink_blocs_durations = {};
    Tesselink_blocs_coords = {};
    Tesselink_width = {};
    Tesselink_height = {};
    Tesselink_btns = {};
    Tesselink_btns_style = {};
    Tesselink_btns_hover = {};
    Tesselink_btns_pos = {};
    Tesselink_btns_col = {};
    Tesselink_btns_fw = {};
    Tesselink_lab_style = {};
    Tesselink_progressvalue = {};

    wrapFunction = function (fn, context, params) {
      return function () {
        return fn.apply(context, params);
      };
    };

    isIE = function () {
      var agent = navigator.userAgent.toLowerCase();
      var at = agent.indexOf('msie');
      if (at == -1) {
        return false;
      }
      return parseInt(agent.substring(at + 4), 10);
    };

    /* Loads a script once; the address is used as given, so that the browser may keep it in its
       cache (the page names a new address when the file changes). */
    include = function (address, onLoaded) {
      var script = document.createElement('script');
      var done = false;
      script.type = 'text/javascript';
      script.onload = script.onreadystatechange = function () {
        var state = script.readyState;
        if (done || (state && state != 'loaded' && state != 'complete')) {
          return;
        }
        done = true;
        script.onload = script.onreadystatechange = null;
        onLoaded();
      };
      script.src = address;
      document.getElementsByTagName('head')[0].appendChild(script);
    };

    function byId(name) {
      return document.getElementById(name);
    }

    function eventOf(e) {
      return e || window.event;
    }

    function pointerX(e) {
      if (e.offsetX !== undefined && e.offsetX !== null) {
        return e.offsetX;
      }
      return e.layerX;
    }

    function clockNow() {
      if (window.performance && window.performance.now) {
        return window.performance.now();
      }
      return new Date().getTime();
    }

    function prefersReducedMotion() {
      return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
    }

    function setPointerCursor(element) {
      try {
        element.style.cursor = 'pointer';
      } catch (ignored) {
        element.style.cursor = 'hand';
      }
    }

    function setFloat(element, value) {
      element.style.cssFloat = value;
      element.style.styleFloat = value;
    }

    function setOpacity(element, level) {
      element.style.opacity = level / 100;
      element.style.MozOpacity = level / 100;
      element.style.filter = 'alpha(opacity=' + level + ')';
    }

    function setLabel(element, label, shortcut) {
      element.setAttribute('aria-label', label);
      element.setAttribute('title', shortcut ? label + ' (' + shortcut + ')' : label);
    }

    /* Writes a text only when it changes, so that a frame that changes nothing on screen costs
       no layout. */
    function setText(element, text) {
      if (element && element.getAttribute('data-text') !== text) {
        element.setAttribute('data-text', text);
        element.innerHTML = text;
      }
    }

    function isActivationKey(e) {
      var key = e.key;
      var code = e.keyCode || e.which;
      return key == 'Enter' || key == ' ' || key == 'Spacebar' || code == 13 || code == 32;
    }

    function stopEvent(e) {
      if (e.preventDefault) {
        e.preventDefault();
      }
      e.returnValue = false;
      return false;
    }

    /* Enter and Space act on a control as a click does. */
    function makeKeyboardControl(element, action) {
      element.setAttribute('tabindex', '0');
      element.onkeydown = function (e) {
        e = eventOf(e);
        if (!isActivationKey(e)) {
          return true;
        }
        action();
        return stopEvent(e);
      };
    }

    /* A control button that a click, Enter or Space activates. */
    function makeActionControl(element, label, shortcut, action) {
      element.onclick = action;
      element.setAttribute('role', 'button');
      setLabel(element, label, shortcut);
      makeKeyboardControl(element, action);
    }

    function addStyleElement(parent, before, text) {
      var style = document.createElement('style');
      style.type = 'text/css';
      parent.insertBefore(style, before);
      if (style.styleSheet) {
        style.styleSheet.cssText = text;
      } else {
        style.appendChild(document.createTextNode(text));
      }
      return style;
    }

    function hasText(value) {
      return value !== undefined && value !== null && value !== '';
    }

    /* m:ss of a time in milliseconds; the minutes are not limited to 59. */
    function clockText(ms) {
      var seconds = Math.floor(Math.max(0, ms) / 1000);
      var rest = seconds % 60;
      return Math.floor(seconds / 60) + ':' + (rest < 10 ? '0' : '') + rest;
    }

    /* The query of the animation script's address (its version) goes on the sheet's address as
       well, so that a cached sheet is never used with the script of another version. */
    function versionOf(address) {
      var at = address ? address.indexOf('?') : -1;
      return at >= 0 ? address.substring(at) : '';
    }

    /* The address as the browser resolves it against the page: the sheet's names are usually
       relative, and only the resolved form tells a page served over the network from a local
       file. */
    function absoluteAddress(address) {
      var link = document.createElement('a');
      link.href = address;
      return link.href;
    }

    function sheetAddresses(id) {
      var source = Tesselink_img_src[id];
      var list = typeof source == 'string' ? [source] : source;
      var version = versions[id] || '';
      var out = [];
      var i, address;
      for (i = 0; i < list.length; i++) {
        address = list[i];
        if (version && address.indexOf('?') < 0 && address.indexOf('data:') != 0) {
          address += version;
        }
        out.push(address);
      }
      return out;
    }

    /* Start-up: runs each time the player file runs (once per embed tag, as the page is parsed)
       and once more when the page has loaded, and starts every animation not started yet. */
    Tesselink_init = function () {
      var scripts, copy, i, ref, address;
      if (Tesselink_init_allinone) {
        if (!allInOneStarted) {
          allInOneStarted = true;
          Tesselink_init_allinone();
        }
        return;
      }
      scripts = document.getElementsByTagName('script');
      copy = [];
      for (i = 0; i < scripts.length; i++) {
        copy.push(scripts[i]);
      }
      for (i = 0; i < copy.length; i++) {
        if (copy[i].id == 'Tesselink') {
          ref = copy[i].getAttribute('data-ref');
          address = copy[i].getAttribute('data-js');
          if (!requested[ref] && Tesselink_img_src[ref] === undefined && address) {
            requested[ref] = true;
            versions[ref] = versionOf(address);
            include(address, wrapFunction(startEmbed, this, [ref]));
          }
        }
      }
    };

    /* A self-contained page shows only its own animation, even when an embed on it started
       loading before the page's own script ran. */
    function startEmbed(id) {
      if (!Tesselink_init_allinone) {
        Tesselink_insertdiv(id);
      }
    }

    function findAnchor(id) {
      var scripts = document.getElementsByTagName('script');
      var i;
      for (i = scripts.length - 1; i >= 0; i--) {
        if (scripts[i].getAttribute('data-ref') == id) {
          return scripts[i];
        }
      }
      return null;
    }

    function buildContainer(id, width, height) {
      var container = document.createElement('div');
      container.className = 'TL_md';
      container.id = id;
      container.style.display = 'inline-block';
      container.style.position = 'relative';
      container.style.lineHeight = 'normal';
      container.style.boxSizing = 'content-box';
      container.style.verticalAlign = 'top';
      if (Tesselink_modediv) {
        container.style.width = width + 'px';
        container.style.height = height + BAR_HEIGHT + 'px';
      } else {
        container.style.width = '100%';
        container.style.maxWidth = width + 2 + 'px';
      }
      container.onmousemove = container.onmouseover = function (e) {
        Tesselink_in_m(id, eventOf(e));
      };
      container.onmouseout = function (e) {
        Tesselink_out_m(id, eventOf(e));
      };
      container.setAttribute('tabindex', '0');
      container.setAttribute('aria-label', 'Animation');
      container.onkeydown = function (e) {
        return onShortcut(id, eventOf(e));
      };
      return container;
    }

    /* The keys of the controls, for the whole animation once it has the focus. */
    function onShortcut(id, e) {
      var key = e.key;
      var code = e.keyCode || e.which;
      var player = players[id];
      if (e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey || !player) {
        return true;
      }
      if (key == ' ' || key == 'Spacebar' || (!key && code == 32)) {
        Tesselink_pp(id);
      } else if (key == 'ArrowLeft' || key == 'Left' || (!key && code == 37)) {
        player.seekBy(-SEEK_STEP_MS);
      } else if (key == 'ArrowRight' || key == 'Right' || (!key && code == 39)) {
        player.seekBy(SEEK_STEP_MS);
      } else if (key == 'Home' || (!key && code == 36)) {
        player.seekFrame(0);
      } else if (key == 'End' || (!key && code == 35)) {
        player.seekFrame(Tesselink_blocs_durations[id].length - 1);
      } else if (key == '+' || key == '=' || key == 'Add' || (!key && (code == 107 || code == 187))) {
        Tesselink_sp(id, 1);
      } else if (key == '-' || key == '_' || key == 'Subtract' || (!key && (code == 109 || code == 189))) {
        Tesselink_sp(id, 0);
      } else {
        return true;
      }
      return stopEvent(e);
    }

    function buildSurface(id, width, height) {
      var surface;
      if (Tesselink_modediv) {
        surface = document.createElement('div');
        surface.id = 'TL_can_' + id;
        surface.className = 'TL_candiv';
        surface.style.width = width + 'px';
        surface.style.height = height + 'px';
        surface.style.position = 'absolute';
        surface.style.top = '0';
        surface.style.left = '0';
        surface.style.lineHeight = 'normal';
        surface.style.boxSizing = 'content-box';
        return surface;
      }
      surface = document.createElement('canvas');
      surface.id = 'TL_canva_' + id;
      surface.className = 'anim_target';
      surface.width = width;
      surface.height = height;
      surface.style.border = '1px solid #888';
      surface.style.boxShadow = '1px 1px 16px #000';
      surface.style.MozBoxShadow = '1px 1px 16px #000';
      surface.style.WebkitBoxShadow = '1px 1px 16px #000';
      surface.style.lineHeight = 'normal';
      surface.style.boxSizing = 'border-box';
      surface.style.display = 'block';
      surface.style.width = '100%';
      surface.style.height = 'auto';
      return surface;
    }

    /* Shown at its own size on a screen of several device pixels per CSS pixel, every pixel of
       the recording is a square of whole device pixels: drawn without smoothing, text stays as
       sharp as it was recorded. At any other scale the browser's smoothing is the better choice. */
    function fitRendering(surface, width) {
      var ratio = surface.clientWidth * (window.devicePixelRatio || 1) / width;
      var whole = Math.round(ratio);
      surface.style.imageRendering = whole >= 2 && Math.abs(ratio - whole) < 0.01 ? 'pixelated' : 'auto';
    }

    function watchScale(surface, width) {
      var refit = function () {
        fitRendering(surface, width);
      };
      if (window.addEventListener) {
        window.addEventListener('resize', refit, false);
      }
      /* The observer reports the first size once the page is laid out anyway; asking for it
         now would lay the page out an extra time before the first frame. */
      if (window.ResizeObserver) {
        new window.ResizeObserver(refit).observe(surface);
      } else {
        refit();
      }
    }

    function buildTitleOverlay(id) {
      var overlay = document.createElement('div');
      overlay.id = 'BtnTitle_div_' + id;
      overlay.className = 'DBS_' + id;
      overlay.style.position = 'absolute';
      overlay.style.boxSizing = 'content-box';
      overlay.style.zIndex = '100';
      setOpacity(overlay, 0);
      return overlay;
    }

    Tesselink_insert_slider_btn = function (element, alignment, content, clickable) {
      element.style.height = '20px';
      element.style.lineHeight = '20px';
      element.style.paddingLeft = '5px';
      element.style.paddingRight = '8px';
      element.style.paddingTop = '2px';
      if (alignment == 'left') {
        element.style.marginRight = '8px';
      }
      if (alignment == 'right') {
        element.style.marginLeft = '8px';
      }
      element.style.display = 'inline-block';
      element.style.position = 'relative';
      element.style.color = 'white';
      element.style.fontSize = '1.0em';
      element.style.fontFamily = 'Arial,Helvetica,sans-serif';
      setFloat(element, 'left');
      element.style.textAlign = alignment;
      element.style.verticalAlign = 'middle';
      element.innerHTML = content;
      if (clickable) {
        setPointerCursor(element);
      }
    };

    /* Only the transform changes as the animation plays: one string, one style write. */
    function setProgressScale(fill, fraction) {
      var value = 'scaleX(' + fraction + ')';
      if (fill.style.transform !== undefined) {
        fill.style.transform = value;
      } else {
        fill.style.webkitTransform = value;
      }
    }

    /* The track's line, centred in its 16 pixels of height (a target large enough to hit). */
    function setThickness(rail, fill, pixels) {
      rail.style.height = fill.style.height = pixels + 'px';
      rail.style.top = fill.style.top = 8 - pixels / 2 + 'px';
    }

    /* The bar stands below the picture, so that no control ever hides part of the recording. */
    function buildControlBar(id) {
      var bar = document.createElement('div');
      var barRow = document.createElement('div');
      var track = document.createElement('div');
      var rail = document.createElement('div');
      var fill = document.createElement('div');
      var hint = document.createElement('div');
      var buttonRow = document.createElement('div');
      var playPause = document.createElement('div');
      var time = document.createElement('div');
      var slower = document.createElement('div');
      var speed = document.createElement('div');
      var faster = document.createElement('div');
      var mark = document.createElement('a');
      var playing = Tesselink_play[id];

      bar.id = 'TL_div_' + id;
      bar.style.position = Tesselink_modediv ? 'absolute' : 'relative';
      bar.style.left = '0';
      bar.style.bottom = '0';
      bar.style.width = '100%';
      bar.style.height = BAR_HEIGHT + 'px';
      bar.style.lineHeight = 'normal';
      bar.style.boxSizing = 'border-box';
      bar.style.backgroundColor = '#262626';
      bar.style.fontSize = '14px';
      bar.style.userSelect = 'none';
      bar.style.webkitUserSelect = 'none';
      bar.style.MozUserSelect = 'none';
      bar.onselectstart = function () {
        return false;
      };

      barRow.style.height = '16px';
      barRow.style.marginLeft = '12px';
      barRow.style.marginRight = '12px';
      barRow.style.position = 'relative';

      track.id = 'TL_b1_' + id;
      track.style.position = 'relative';
      track.style.width = '100%';
      track.style.height = '16px';
      setPointerCursor(track);
      track.onclick = function (e) {
        Tesselink_c_b(id, eventOf(e));
      };
      track.onmousemove = function (e) {
        Tesselink_mv_b(id, eventOf(e));
      };
      track.onmouseover = function (e) {
        Tesselink_in_b(id, eventOf(e));
      };
      track.onmouseout = function (e) {
        Tesselink_out_b(id, eventOf(e));
      };
      track.setAttribute('role', 'slider');
      track.setAttribute('aria-valuemin', '0');
      track.setAttribute('aria-valuemax', '100');
      track.setAttribute('aria-valuenow', '0');
      setLabel(track, 'Seek', '\u2190 \u2192: 5 s back or forward, Home: start, End: end');
      makeKeyboardControl(track, function () {
        var x = Tesselink_xpos[id];
        Tesselink_c_b(id, { offsetX: x === undefined ? 0 : x });
      });

      rail.id = 'TL_rl_' + id;
      rail.style.position = 'absolute';
      rail.style.left = '0';
      rail.style.width = '100%';
      rail.style.backgroundColor = TRACK_COLOUR;
      rail.style.pointerEvents = 'none';

      /* The fill spans the track and is scaled to the progress: a transform moves no other box,
         so the progress costs no layout while the animation plays. */
      fill.id = 'TL_b2_' + id;
      fill.style.position = 'absolute';
      fill.style.left = '0';
      fill.style.width = '100%';
      fill.style.transformOrigin = '0 0';
      fill.style.webkitTransformOrigin = '0 0';
      setProgressScale(fill, 0);
      fill.style.backgroundColor = FILL_COLOUR;
      /* Its own layer: the compositor moves it without painting the bar again on every frame. */
      fill.style.willChange = 'transform';
      fill.style.pointerEvents = 'none';
      setThickness(rail, fill, 4);

      hint.id = 'TL_tt_' + id;
      hint.style.display = 'none';
      hint.style.width = '56px';
      hint.style.backgroundColor = 'black';
      hint.style.color = '#fff';
      hint.style.fontFamily = 'Arial,Helvetica,sans-serif';
      hint.style.fontSize = '12px';
      hint.style.textAlign = 'center';
      hint.style.padding = '3px 0';
      hint.style.borderRadius = '4px';
      hint.style.position = 'absolute';
      hint.style.zIndex = '3';
      hint.style.top = '-26px';
      hint.style.pointerEvents = 'none';

      buttonRow.style.height = '24px';
      buttonRow.style.width = '100%';
      buttonRow.style.position = 'relative';
      buttonRow.style.overflow = 'hidden';

      playPause.id = 'TL_pp_' + id;
      Tesselink_insert_slider_btn(playPause, 'right', playing ? '&#9616;&#9616;' : '&#9658;', true);
      playPause.style.width = '24px';
      playPause.style.fontSize = playing ? '0.6em' : '1.0em';
      makeActionControl(playPause, playing ? 'Pause' : 'Play', 'Space', function () {
        Tesselink_pp(id);
      });

      time.id = 'TL_time_' + id;
      Tesselink_insert_slider_btn(time, 'left', '', false);
      time.style.whiteSpace = 'nowrap';
      time.setAttribute('aria-live', 'off');

      slower.id = 'TL_spm_' + id;
      Tesselink_insert_slider_btn(slower, 'right', '-', true);
      makeActionControl(slower, 'Slower', '-', function () {
        Tesselink_sp(id, 0);
      });

      speed.id = 'TL_sp_' + id;
      Tesselink_insert_slider_btn(speed, 'center', '1.0', false);
      speed.setAttribute('title', 'Speed');

      faster.id = 'TL_spp_' + id;
      Tesselink_insert_slider_btn(faster, 'left', '+', true);
      makeActionControl(faster, 'Faster', '+', function () {
        Tesselink_sp(id, 1);
      });

      mark.id = 'TL_pw_' + id;
      mark.href = WEBSITE;
      mark.target = '_blank';
      mark.rel = 'noopener';
      mark.innerHTML = 'Powered by Tesselink';
      mark.style.fontSize = '0.8em';
      mark.style.fontFamily = 'Arial,Helvetica,sans-serif';
      mark.style.color = '#bbbbbb';
      mark.style.textDecoration = 'none';
      mark.style.lineHeight = '20px';
      mark.style.paddingTop = '2px';
      mark.style.marginRight = '12px';
      mark.style.whiteSpace = 'nowrap';
      setFloat(mark, 'right');

      track.appendChild(rail);
      track.appendChild(fill);
      track.appendChild(hint);
      barRow.appendChild(track);
      bar.appendChild(barRow);
      buttonRow.appendChild(playPause);
      buttonRow.appendChild(time);
      buttonRow.appendChild(slower);
      buttonRow.appendChild(speed);
      buttonRow.appendChild(faster);
      buttonRow.appendChild(mark);
      bar.appendChild(buttonRow);
      return bar;
    }

    function buildLoadingPanel(id, width, height) {
      var panel = document.createElement('div');
      panel.id = 'TL_wait_' + id;
      panel.className = 'anim_target';
      panel.style.position = 'absolute';
      panel.style.left = '0';
      panel.style.top = '0';
      if (Tesselink_modediv) {
        panel.style.width = width + 'px';
        panel.style.height = height + 'px';
      } else {
        panel.style.width = '100%';
        panel.style.bottom = BAR_HEIGHT + 'px';
      }
      panel.style.color = 'white';
      panel.style.fontSize = '2em';
      panel.style.fontFamily = 'Arial,Helvetica,sans-serif';
      panel.style.backgroundColor = '#323232';
      panel.innerHTML = '<br>&nbsp;&nbsp;Loading...';
      return panel;
    }

    function onChapterClick() {
      var parts = this.href.split('#', 3);
      SetTessProgress(parts[1], parseInt(parts[2], 10));
      return false;
    }

    function buildChapterRow(id) {
      var chapters = Tesselink_btns[id] || [];
      var row = document.createElement('div');
      var i, button, text;
      row.id = 'TL_btn_' + id;
      row.style.width = '100%';
      row.style.display = 'inline-block';
      row.style.marginBottom = '8px';
      for (i = 0; i < chapters.length; i++) {
        button = document.createElement('a');
        button.id = 'TL_btn_' + id + '_' + i;
        button.className = 'TBS_' + id;
        button.href = '#' + id + '#' + chapters[i][1];
        button.style.color = BTN_COLOUR;
        setFloat(button, 'left');
        button.innerHTML = chapters[i][0];
        button.onclick = onChapterClick;
        text = button.textContent || button.innerText || '';
        setLabel(button, 'Chapter: ' + text);
        button.setAttribute('role', 'button');
        button.onkeydown = function (e) {
          e = eventOf(e);
          if (e.key == ' ' || e.key == 'Spacebar' || (e.keyCode || e.which) == 32) {
            stopEvent(e);
            return onChapterClick.call(this);
          }
          return true;
        };
        row.appendChild(button);
      }
      return row;
    }

    /* One observer for every animation of the page: an animation out of view does no work. */
    function watchView(container) {
      if (!window.IntersectionObserver) {
        return;
      }
      if (!viewWatcher) {
        viewWatcher = new window.IntersectionObserver(function (entries) {
          var i, player;
          for (i = 0; i < entries.length; i++) {
            player = players[entries[i].target.id];
            if (player) {
              player.setInView(entries[i].isIntersecting);
            }
          }
        });
      }
      viewWatcher.observe(container);
    }

    Tesselink_insertdiv = function (id) {
      var anchor, parent, container, surface, bar, before;
      var width = Tesselink_width[id];
      var height = Tesselink_height[id];
      Tesselink_play[id] = !prefersReducedMotion();
      anchor = findAnchor(id);
      parent = anchor.parentNode;
      container = buildContainer(id, width, height);
      parent.insertBefore(container, anchor);
      surface = buildSurface(id, width, height);
      container.appendChild(surface);
      addStyleElement(parent, container,
        '  div.DBS_' + id + ' { ' + (hasText(Tesselink_lab_style[id]) ? Tesselink_lab_style[id] : '') + ' }\n');
      container.appendChild(buildTitleOverlay(id));
      bar = buildControlBar(id);
      container.appendChild(bar);
      container.appendChild(buildLoadingPanel(id, width, height));
      before = Tesselink_btns_pos[id] == 'above' ? container : anchor;
      addStyleElement(parent, before,
        '  a.TBS_' + id + ' { ' + Tesselink_btns_style[id] + ' }\n' +
        '  a.TBS_' + id + ':hover { ' + Tesselink_btns_hover[id] + ' }\n');
      parent.insertBefore(buildChapterRow(id), before);
      if (!Tesselink_modediv) {
        watchScale(surface, width);
        /* Opened now, while the sheet is on its way: the worker starts meanwhile, and reading the
           page's colours brings its style up to date, which would otherwise stand between the
           first piece's decoding and the first frame. */
        surfaces[id] = openSurface(surface, width, height, Tesselink_blocs_coords[id], function () {
          removeLoadingPanel(id);
        });
      }
      Tesselink_animate(id);
    };

    /* The pieces of the tile sheet: the first one is fetched at once (the page asks for it
       first), the others, all of them in parallel, once the first frame is drawn from it, so
       that they do not compete with it for the network and the decoder; each is decoded as soon
       as it arrives, away from the drawing, and kept decoded. `onPiece` is called each time the
       run of decoded pieces from the first one grows. */
    function loadSheet(addresses, onPiece) {
      var sheet = { addresses: addresses, pieces: [], ready: 0 };
      var decoded = [];
      function arrived(i, drawable) {
        var k;
        sheet.pieces[i] = drawable;
        decoded[i] = true;
        if (i != sheet.ready) {
          return;
        }
        while (sheet.ready < addresses.length && decoded[sheet.ready]) {
          sheet.ready++;
        }
        onPiece();
        if (i == 0) {
          for (k = 1; k < addresses.length; k++) {
            load(k);
          }
        }
      }
      function decode(i, image) {
        var done = function () {
          arrived(i, image);
        };
        if (Tesselink_modediv) {
          done();
        } else if (window.createImageBitmap) {
          window.createImageBitmap(image).then(function (bitmap) {
            arrived(i, bitmap);
          }, done);
        } else if (image.decode) {
          image.decode().then(done, done);
        } else {
          done();
        }
      }
      function loadImage(i) {
        var image = new Image();
        image.onload = function () {
          image.onload = null;
          decode(i, image);
        };
        image.src = addresses[i];
      }
      /* A picture made from the file's bytes is decoded on one of the browser's own threads,
         while one made from an image element is decoded on the page's: the pieces after the
         first are fetched as bytes where the page may (not from a local file), so that decoding
         them never holds up a frame. The first piece is taken from the image the page preloads. */
      function load(i) {
        var address = addresses[i];
        if (i == 0 || Tesselink_modediv || !window.fetch || !window.createImageBitmap || !/^(https?|data):/i.test(absoluteAddress(address))) {
          loadImage(i);
          return;
        }
        window.fetch(address).then(function (response) {
          if (!response.ok) {
            throw new Error(address + ': ' + response.status);
          }
          return response.blob();
        }).then(function (bytes) {
          return window.createImageBitmap(bytes);
        }).then(function (bitmap) {
          arrived(i, bitmap);
        }, function () {
          loadImage(i);
        });
      }
      load(0);
      return sheet;
    }

    /* The loading panel stays until the first frame is drawn. */
    function removeLoadingPanel(id) {
      var panel = byId('TL_wait_' + id);
      if (panel) {
        panel.parentNode.removeChild(panel);
      }
    }

    Tesselink_animate = function (id) {
      var started = false;
      var sheet;
      Tesselink_progressvalue[id] = 0;
      sheet = loadSheet(sheetAddresses(id), function () {
        var surface;
        if (started) {
          players[id].refresh();
          return;
        }
        started = true;
        surface = byId(Tesselink_modediv ? 'TL_can_' + id : 'TL_canva_' + id);
        if (Tesselink_modediv) {
          removeLoadingPanel(id);
        }
        Tesselink_run(id, null, sheet, Tesselink_blocs_durations[id], Tesselink_blocs_coords[id],
          surface, Tesselink_modediv ? 1 : 0);
      });
    };

    function fadeTitle(id, direction, level) {
      var overlay = byId('BtnTitle_div_' + id);
      level = direction == 'in' ? level + 2 : level - 2;
      if (direction == 'in' && level > 60) {
        fadeTimers[id] = setTimeout(wrapFunction(fadeTitle, this, [id, 'out', 60]), FADE_HOLD_MS);
        return;
      }
      if (direction == 'out' && level < 4) {
        setOpacity(overlay, 0);
        fadeTimers[id] = null;
        return;
      }
      setOpacity(overlay, level);
      fadeTimers[id] = setTimeout(wrapFunction(fadeTitle, this, [id, direction, level]), FADE_STEP_MS);
    }

    function startTitleFade(id, title) {
      byId('BtnTitle_div_' + id).innerHTML = title;
      if (fadeTimers[id]) {
        clearTimeout(fadeTimers[id]);
      }
      fadeTimers[id] = setTimeout(wrapFunction(fadeTitle, this, [id, 'in', 0]), FADE_STEP_MS);
    }

    function highlightChapter(id, current) {
      var chapters = Tesselink_btns[id] || [];
      var i, button;
      for (i = 0; i < chapters.length; i++) {
        button = byId('TL_btn_' + id + '_' + i);
        if (!button) {
          continue;
        }
        if (i == current) {
          button.style.fontWeight = Tesselink_btns_fw[id];
          button.style.color = Tesselink_btns_col[id];
        } else {
          button.style.fontWeight = 'normal';
          button.style.color = BTN_COLOUR;
        }
      }
    }

    /* A position set from outside may be negative, fractional or past the end: bring it into range. */
    function framePosition(value, count) {
      var position = Math.floor(Number(value));
      if (isNaN(position)) {
        return 0;
      }
      position = position % count;
      return position < 0 ? position + count : position;
    }

    /* When each frame starts on the animation's own clock, at speed 1. A frame without a
       positive duration is shown for no time. An animation whose frames all last no time counts
       one millisecond per frame, so that it still runs through its frames. */
    function makeTimeline(durations) {
      var count = durations.length;
      var starts = [0];
      var total = 0;
      var i, d;
      for (i = 0; i < count; i++) {
        d = Number(durations[i]);
        total += d > 0 ? d : 0;
        starts.push(total);
      }
      if (total <= 0) {
        for (i = 0; i <= count; i++) {
          starts[i] = i;
        }
        total = count;
      }
      return {
        count: count,
        starts: starts,
        total: total,
        wrap: function (media) {
          var m = media % total;
          return m < 0 ? m + total : m;
        },
        frameAt: function (media) {
          var m = this.wrap(media);
          var low = 0;
          var high = count - 1;
          var middle;
          while (low < high) {
            middle = (low + high + 1) >> 1;
            if (starts[middle] <= m) {
              low = middle;
            } else {
              high = middle - 1;
            }
          }
          return low;
        }
      };
    }

    /* Which blocks of a run of frames still show once the whole run is drawn: a block whose
       pixels later blocks cover entirely is left out. The picture is cut into cells of CELL x CELL
       pixels; going backwards through the blocks, a block is kept when it touches a cell that no
       later block covers whole, and the cells it covers whole are then marked. Cells only ever
       count as covered when they are, so every pixel still gets the last block that covers it:
       the result is the same picture as drawing every block, at the cost of the blocks that show. */
    function makeCoverage(width, height) {
      var CELL = 8;
      var cols = Math.max(1, Math.ceil(width / CELL));
      var rows = Math.max(1, Math.ceil(height / CELL));
      var size = cols * rows;
      var cells = typeof Uint8Array != 'undefined' ? new Uint8Array(size) : [];
      var open = 0;
      return {
        reset: function () {
          var i;
          for (i = 0; i < size; i++) {
            cells[i] = 0;
          }
          open = size;
        },
        isOpen: function () {
          return open > 0;
        },
        take: function (x, y, w, h) {
          var x0 = Math.max(0, Math.floor(x / CELL));
          var x1 = Math.min(cols, Math.ceil((x + w) / CELL));
          var y0 = Math.max(0, Math.floor(y / CELL));
          var y1 = Math.min(rows, Math.ceil((y + h) / CELL));
          var seen = false;
          var cx, cy, at;
          if (w <= 0 || h <= 0) {
            return false;
          }
          for (cy = y0; cy < y1 && !seen; cy++) {
            for (cx = x0; cx < x1; cx++) {
              if (!cells[cy * cols + cx]) {
                seen = true;
                break;
              }
            }
          }
          if (!seen) {
            return false;
          }
          x0 = Math.max(0, Math.ceil(x / CELL));
          x1 = x + w >= width ? cols : Math.min(cols, Math.floor((x + w) / CELL));
          y0 = Math.max(0, Math.ceil(y / CELL));
          y1 = y + h >= height ? rows : Math.min(rows, Math.floor((y + h) / CELL));
          for (cy = y0; cy < y1; cy++) {
            for (cx = x0; cx < x1; cx++) {
              at = cy * cols + cx;
              if (!cells[at]) {
                cells[at] = 1;
                open--;
              }
            }
          }
          return true;
        }
      };
    }

    /* Brings a surface from the frame it shows to any other with the fewest blocks: the next
       frame's own blocks, or for any other move the blocks from the first frame on that still
       show (see makeCoverage). `drawBlock` copies one block, `clear` empties the surface before
       it is drawn again from the first frame. Returns the function that shows a frame. Like
       makeCoverage, it refers to nothing outside itself: both also run in a worker made from
       their source. Drawing a frame makes no garbage (the list of blocks is reused). */
    function makePainter(width, height, coords, drawBlock, clear) {
      var coverage = makeCoverage(width, height);
      var none = [];
      var list = [];
      var shown = -1;
      function blocksBetween(first, last) {
        var f, i, blocks;
        if (first == last) {
          return coords[last] || none;
        }
        list.length = 0;
        coverage.reset();
        for (f = last; f >= first && coverage.isOpen(); f--) {
          blocks = coords[f] || none;
          for (i = blocks.length - 1; i >= 0 && coverage.isOpen(); i--) {
            if (coverage.take(blocks[i][4], blocks[i][5], blocks[i][2], blocks[i][3])) {
              list.push(blocks[i]);
            }
          }
        }
        list.reverse();
        return list;
      }
      return function (frame) {
        var first = shown >= 0 && frame > shown ? shown + 1 : 0;
        var blocks, i;
        if (frame == shown) {
          return;
        }
        if (first == 0) {
          clear();
        }
        blocks = blocksBetween(first, frame);
        for (i = 0; i < blocks.length; i++) {
          drawBlock(blocks[i]);
        }
        shown = frame;
      };
    }

    /* Draws an animation on a canvas as messages ask: first `canvas` (with the picture's size,
       its blocks and the colour to show until the first frame), then the decoded sheet pieces
       (`piece`, `bitmap`) as they arrive, and the number of each frame to show; `read` asks for
       the picture shown. `reply` answers `drawn` once the first frame is drawn, and each read.
       It runs in a worker that holds the canvas, or on the page's thread, the same either way;
       like makePainter it refers to nothing outside itself and the two functions it uses. */
    function makeSurfacePainter(reply) {
      var pieces = [];
      var context = null;
      var show = null;
      var width = 0;
      var height = 0;
      var drawn = false;
      function drawBlock(block) {
        context.drawImage(pieces[block[6] || 0], block[0], block[1], block[2], block[3], block[4], block[5], block[2], block[3]);
      }
      function clear() {
        return;
      }
      return function (message) {
        if (typeof message == 'number') {
          show(message);
          if (!drawn) {
            drawn = true;
            reply({ drawn: message });
          }
        } else if (message.canvas) {
          width = message.width;
          height = message.height;
          context = message.canvas.getContext('2d', { alpha: false });
          context.fillStyle = message.background;
          context.fillRect(0, 0, width, height);
          show = makePainter(width, height, message.coords, drawBlock, clear);
        } else if (message.bitmap) {
          pieces[message.piece] = message.bitmap;
        } else if (message.read) {
          reply({ read: message.read, picture: context.getImageData(0, 0, width, height) });
        }
      };
    }

    /* The worker's whole program: the painter, answering over the worker's port. */
    function paintInWorker() {
      var handle = makeSurfacePainter(function (message) {
        self.postMessage(message);
      });
      self.onmessage = function (e) {
        handle(e.data);
      };
      self.postMessage({ ready: true });
    }

    function canPaintInWorker() {
      return !!(window.Worker && window.OffscreenCanvas && window.HTMLCanvasElement &&
        window.HTMLCanvasElement.prototype.transferControlToOffscreen && window.createImageBitmap &&
        window.Blob && window.URL && window.URL.createObjectURL);
    }

    /* Starts a worker that draws; null where the browser cannot draw in a worker or refuses to
       start one. A worker takes a while to start (a thread and a script engine of its own), so
       the player starts one as soon as it runs, and it starts while the animation script and the
       sheet load. Its `onReady` runs once it runs (at once when it already does), `onError` when
       it fails, and `onMessage` with each answer of its painter. */
    function startWorker() {
      var started = { worker: null, ready: false, failed: false, onReady: null, onError: null, onMessage: null };
      var address;
      if (!canPaintInWorker()) {
        return null;
      }
      try {
        address = window.URL.createObjectURL(new window.Blob(
          [[makeCoverage, makePainter, makeSurfacePainter].join('\n') + '\n(' + paintInWorker + ')();'],
          { type: 'text/javascript' }));
        started.worker = new window.Worker(address);
      } catch (refused) {
        return null;
      }
      started.worker.onerror = function () {
        started.failed = true;
        if (started.onError) {
          started.onError();
        }
      };
      started.worker.onmessage = function (e) {
        if (e.data.ready) {
          window.URL.revokeObjectURL(address);
          started.ready = true;
          if (started.onReady) {
            started.onReady();
          }
        } else if (started.onMessage) {
          started.onMessage(e.data);
        }
      };
      return started;
    }

    /* The worker started in advance, or a new one for a page's second animation. */
    function takeWorker() {
      var taken = spareWorker || startWorker();
      spareWorker = null;
      return taken;
    }

    /* The colour behind the animation on the page, shown on the canvas until the first frame:
       the canvas is opaque, and would otherwise be black. */
    function pageBackground(element) {
      var colour;
      for (; element && element.nodeType == 1; element = element.parentNode) {
        colour = window.getComputedStyle ? window.getComputedStyle(element).backgroundColor : '';
        if (colour && colour != 'transparent' && !(colour.indexOf('rgba(') == 0 && parseFloat(colour.split(',')[3]) == 0)) {
          return colour;
        }
      }
      return '#ffffff';
    }

    /* Where an animation's canvas is drawn. Where the browser can hand a canvas to a worker, a
       worker draws it: a frame drawn there reaches the screen without any of the page's own
       rendering work (style, layout, paint and commit of the whole page on its thread), which
       costs many times the drawing itself. Elsewhere, and when the worker does not start (a page
       whose policy forbids workers), the page's thread draws it the same way. The canvas is
       handed over only once the worker runs; until then what is sent waits. `onReply` receives
       the painter's `drawn`. Returns the surface's `send` (a frame number), `addPiece` and
       `read` (a promise of the picture shown, once what was sent before is drawn). */
    function openSurface(canvas, width, height, coords, onReply) {
      var start = { canvas: canvas, width: width, height: height, coords: coords, background: pageBackground(canvas.parentNode) };
      var waiting = [];
      var reads = {};
      var readCount = 0;
      var post = null;
      var worker = null;
      var started;
      var cover = null;
      var early = null;

      /* The first frame does not wait for the worker to start: until the worker has drawn, a
         canvas of the page's own, laid over the one the worker gets, shows the frames. */
      function drawEarly(message) {
        var i;
        if (!cover) {
          cover = canvas.cloneNode(false);
          cover.id = canvas.id + '_first';
          cover.style.position = 'absolute';
          cover.style.left = '0';
          cover.style.top = '0';
          canvas.parentNode.insertBefore(cover, canvas.nextSibling);
          early = makeSurfacePainter(onReply);
          early({ canvas: cover, width: width, height: height, coords: coords, background: start.background });
          for (i = 0; i < waiting.length; i++) {
            if (waiting[i].bitmap) {
              early(waiting[i]);
            }
          }
        }
        early(message);
      }
      function removeCover() {
        if (cover) {
          cover.parentNode.removeChild(cover);
          cover = null;
          early = null;
        }
      }
      function answer(message) {
        var done;
        if (message.read) {
          done = reads[message.read];
          delete reads[message.read];
          done(message.picture);
        } else {
          removeCover();
          onReply(message);
        }
      }
      function flush() {
        var i;
        for (i = 0; i < waiting.length; i++) {
          post(waiting[i]);
        }
        waiting = null;
      }
      function onThisThread() {
        var handle = makeSurfacePainter(answer);
        removeCover();
        if (worker) {
          worker.terminate();
          worker = null;
        }
        handle(start);
        post = handle;
        flush();
      }
      function send(message) {
        if (post) {
          post(message);
          return;
        }
        waiting.push(message);
        if (worker && (typeof message == 'number' || (early && message.bitmap))) {
          drawEarly(message);
        }
      }

      canvas.style.backgroundColor = start.background;
      started = canvas.transferControlToOffscreen ? takeWorker() : null;
      if (!started) {
        onThisThread();
      } else {
        worker = started.worker;
        started.onError = function () {
          if (!post) {
            onThisThread();
          }
        };
        started.onMessage = answer;
        started.onReady = function () {
          start.canvas = canvas.transferControlToOffscreen();
          worker.postMessage(start, [start.canvas]);
          /* The pieces move to the worker rather than being copied. */
          post = function (message) {
            worker.postMessage(message, message.bitmap ? [message.bitmap] : NONE);
          };
          flush();
        };
        if (started.failed) {
          started.onError();
        } else if (started.ready) {
          started.onReady();
        }
      }
      return {
        send: send,
        addPiece: function (i, bitmap) {
          send({ piece: i, bitmap: bitmap });
        },
        read: function () {
          return new Promise(function (done) {
            readCount++;
            reads[readCount] = done;
            send({ read: readCount });
          });
        }
      };
    }

    /* The surface of a browser without canvas (old Internet Explorer): positioned elements, one
       per block, showing their part of the sheet. */
    function openElementSurface(surface, sheet, width, height, coords) {
      var show = makePainter(width, height, coords, function (block) {
        var element = document.createElement('div');
        element.style.position = 'absolute';
        element.style.overflow = 'hidden';
        element.style.left = block[4] + 'px';
        element.style.top = block[5] + 'px';
        element.style.width = block[2] + 'px';
        element.style.height = block[3] + 'px';
        element.style.backgroundImage = "url('" + sheet.addresses[block[6] || 0] + "')";
        element.style.backgroundPosition = '-' + block[0] + 'px -' + block[1] + 'px';
        surface.appendChild(element);
      }, function () {
        surface.innerHTML = '';
      });
      return { send: show, addPiece: function () {
        return;
      } };
    }

    /* For each frame, the highest sheet piece that it or any frame before it draws from: a
       frame can be shown once that many pieces are decoded. */
    function piecesNeeded(coords) {
      var needed = [];
      var highest = 0;
      var f, i, blocks;
      for (f = 0; f < coords.length; f++) {
        blocks = coords[f] || [];
        for (i = 0; i < blocks.length; i++) {
          highest = Math.max(highest, blocks[i][6] || 0);
        }
        needed.push(highest);
      }
      return needed;
    }

    /* The timeline of one animation. `sheet` holds the decoded pieces of the tile sheet (see
       loadSheet); mode 1 builds positioned elements, 0 draws on a canvas. */
    Tesselink_run = function (id, pending, sheet, durations, coords, surface, mode) {
      var painter = surfaces[id];
      var timeline = makeTimeline(durations);
      var needed = piecesNeeded(coords);
      var readyPieces = -1;
      var readyFrames = -1;
      var passedPieces = 0;
      var shown = -1;
      var chapter = -1;
      var shownSecond = -1;
      var shownStep = -1;
      var progressWritten = -PROGRESS_MS;
      var trackPixels = 0;
      var totalText = clockText(Math.round(timeline.total / 1000) * 1000);
      var fill = byId('TL_b2_' + id);
      var track = byId('TL_b1_' + id);
      var time = byId('TL_time_' + id);
      var anchorWall = clockNow();
      var anchorMedia = 0;
      var speed = Number(Tesselink_delay[id]) || 1;
      var running = false;
      var inView = true;
      var wake = null;
      var player;

      if (!painter) {
        painter = surfaces[id] = mode == 1 ? openElementSurface(surface, sheet, Tesselink_width[id], Tesselink_height[id], coords) :
          openSurface(surface, Tesselink_width[id], Tesselink_height[id], coords, function () {
            removeLoadingPanel(id);
          });
      }

      /* The pieces decoded so far go to the painter, in order, before any frame that needs them. */
      function passPieces() {
        for (; passedPieces < sheet.ready; passedPieces++) {
          painter.addPiece(passedPieces, sheet.pieces[passedPieces]);
          sheet.pieces[passedPieces] = null;
        }
      }

      function lastReadyFrame() {
        if (readyPieces != sheet.ready) {
          readyPieces = sheet.ready;
          passPieces();
          while (readyFrames + 1 < timeline.count && needed[readyFrames + 1] < readyPieces) {
            readyFrames++;
          }
        }
        return readyFrames;
      }

      function updateChapters(previous, frame) {
        var chapters = Tesselink_btns[id] || NONE;
        var overlayOn = hasText(Tesselink_lab_style[id]) && mode == 0;
        var current = 0;
        var title = null;
        var i, first;
        for (i = 0; i < chapters.length; i++) {
          first = chapters[i][1];
          if (overlayOn && (first == frame || (previous < frame && first > previous && first <= frame))) {
            title = chapters[i][0];
          }
          if (frame >= first) {
            current = i;
          }
        }
        if (title !== null) {
          startTitleFade(id, title);
        }
        if (current != chapter) {
          chapter = current;
          highlightChapter(id, current);
        }
      }

      function show(frame) {
        var previous = shown;
        if (frame == shown) {
          return;
        }
        painter.send(frame);
        shown = frame;
        Tesselink_progressvalue[id] = frame + 1;
        updateChapters(previous, frame);
      }

      /* Every change of the progress display costs the page a rendering of its own (style,
         paint, commit and another display frame), which the frames, drawn by a worker, do not:
         playing, the display changes once for each second of the time shown, and the fill moves
         with it. An animation so short that a second is more than a twentieth of the fill moves
         it more often, every twentieth but no more than four times a second. Any other change
         (a seek, a pause, a new speed) shows at once. Shown to the next whole device pixel, the
         fill is never behind the time shown. */
      function showProgress(media, playing) {
        var local = timeline.wrap(media);
        var total = timeline.total;
        var second = Math.floor(local / 1000);
        var now = clockNow();
        var step, elapsed, every;
        if (second != shownSecond) {
          shownSecond = second;
          elapsed = clockText(local);
          setText(time, elapsed + ' / ' + totalText);
          track.setAttribute('aria-valuetext', elapsed);
          track.setAttribute('aria-valuenow', String(Math.floor(100 * local / total)));
        } else if (playing) {
          every = total / speed / 20;
          if (every >= 1000 || now - progressWritten < Math.max(PROGRESS_MS, every)) {
            return;
          }
        }
        step = trackPixels > 0 ? Math.ceil(trackPixels * local / total) : Math.floor(100000 * local / total);
        if (step != shownStep) {
          progressWritten = now;
          shownStep = step;
          setProgressScale(fill, trackPixels > 0 ? Math.min(1, step / trackPixels) : step / 100000);
        }
      }

      function cancelWake() {
        if (wake !== null) {
          clearTimeout(wake);
          wake = null;
        }
      }

      function onWake() {
        wake = null;
        refresh(true);
      }

      /* Sleeps until the next frame is due, or the next whole second of the time display when
         that comes first, and draws then: one wake for each change on screen, never earlier, so
         that the browser renders only when the picture or the time changes. What is drawn in the
         timer shows with the browser's next display frame. */
      function schedule(media) {
        var local = timeline.wrap(media);
        var frame = timeline.frameAt(local);
        var next = Math.min(timeline.starts[frame + 1], (Math.floor(local / 1000) + 1) * 1000);
        wake = setTimeout(onWake, Math.max(1, Math.ceil((next - local) / speed)));
      }

      /* Brings everything up to date with the clock: what the clock shows, whether it runs,
         and when to look again. Called on every wake (`onClock`) and on every change of state. */
      function refresh(onClock) {
        var now = clockNow();
        var media = running ? anchorMedia + (now - anchorWall) * speed : anchorMedia;
        var position = Tesselink_progressvalue[id];
        var frame, last;
        cancelWake();
        if (shown >= 0 && position != shown + 1) {
          media = timeline.starts[framePosition(position, timeline.count)];
        }
        frame = timeline.frameAt(media);
        last = lastReadyFrame();
        anchorWall = now;
        anchorMedia = media;
        speed = Number(Tesselink_delay[id]) || 1;
        running = !!Tesselink_play[id] && !document.hidden && inView && frame <= last;
        if (frame > last) {
          frame = last;
        }
        if (frame >= 0) {
          show(frame);
        }
        showProgress(media, onClock && running);
        if (running) {
          schedule(media);
        }
      }

      function seekMedia(media) {
        anchorMedia = Math.max(0, Math.min(media, timeline.total - 0.001));
        anchorWall = clockNow();
        Tesselink_progressvalue[id] = shown + 1;
        refresh();
      }

      player = {
        refresh: refresh,
        seekMedia: seekMedia,
        seekFrame: function (frame) {
          seekMedia(timeline.starts[framePosition(frame, timeline.count)]);
        },
        seekBy: function (ms) {
          var media = running ? anchorMedia + (clockNow() - anchorWall) * speed : anchorMedia;
          seekMedia(timeline.wrap(media) + ms);
        },
        mediaAt: function (fraction) {
          return fraction * timeline.total;
        },
        setInView: function (visible) {
          inView = visible;
          refresh();
        }
      };
      players[id] = player;
      if (pending) {
        clearTimeout(pending);
      }
      if (window.ResizeObserver) {
        new window.ResizeObserver(function (entries) {
          trackPixels = entries[0].contentRect.width * (window.devicePixelRatio || 1);
          shownStep = -1;
        }).observe(track);
      }
      watchView(byId(id));
      refresh();
    };

    Tesselink_in_m = function (id) {
      Tesselink_wait[id] = 0;
    };

    Tesselink_out_m = function () {
      return true;
    };

    Tesselink_pp = function (id) {
      var button = byId('TL_pp_' + id);
      Tesselink_play[id] = !Tesselink_play[id];
      if (Tesselink_play[id]) {
        button.innerHTML = '&#9616;&#9616;';
        button.style.fontSize = '0.6em';
        setLabel(button, 'Pause', 'Space');
        Tesselink_wait[id] = 0;
      } else {
        button.innerHTML = '&#9658;';
        button.style.fontSize = '1.0em';
        setLabel(button, 'Play', 'Space');
      }
      if (players[id]) {
        players[id].refresh();
      }
    };

    Tesselink_sp = function (id, direction) {
      var factor = Tesselink_delay[id];
      var step = factor <= 1.5 ? 1 : (factor <= 4 ? 2 : 4);
      if (direction == 1) {
        factor = Math.floor(10 * factor + step) / 10;
      } else {
        factor = Math.floor(10 * factor - step) / 10;
      }
      if (factor >= SPEED_MAX) {
        factor = SPEED_MAX;
      }
      if (factor <= SPEED_MIN) {
        factor = SPEED_MIN;
      }
      Tesselink_delay[id] = factor;
      byId('TL_sp_' + id).innerHTML = factor.toFixed(1);
      if (players[id]) {
        players[id].refresh();
      }
    };

    Tesselink_in_b = function (id) {
      setThickness(byId('TL_rl_' + id), byId('TL_b2_' + id), 6);
      byId('TL_tt_' + id).style.display = 'block';
    };

    Tesselink_out_b = function (id) {
      setThickness(byId('TL_rl_' + id), byId('TL_b2_' + id), 4);
      byId('TL_tt_' + id).style.display = 'none';
    };

    Tesselink_mv_b = function (id, e) {
      var x = pointerX(eventOf(e));
      var track = byId('TL_b1_' + id);
      var hint = byId('TL_tt_' + id);
      var player = players[id];
      var width = track.offsetWidth;
      if (player) {
        hint.innerHTML = clockText(player.mediaAt(Math.max(0, Math.min(1, x / width))));
      }
      hint.style.left = Math.max(0, Math.min(width - 56, x - 28)) + 'px';
      Tesselink_xpos[id] = x;
    };

    /* A click on the track seeks to the time under the pointer and draws it at once. */
    Tesselink_c_b = function (id, e) {
      var x = pointerX(eventOf(e));
      var track = byId('TL_b1_' + id);
      var player = players[id];
      Tesselink_xpos[id] = x;
      if (player) {
        player.seekMedia(player.mediaAt(Math.max(0, Math.min(1, x / track.offsetWidth))));
      }
    };

    /* Jumps to a frame and shows it at once, also while paused. */
    SetTessProgress = function (id, frame) {
      var count = Tesselink_blocs_durations[id] ? Tesselink_blocs_durations[id].length : 0;
      if (players[id]) {
        players[id].seekFrame(frame);
      } else if (count > 0) {
        Tesselink_progressvalue[id] = framePosition(frame, count);
      }
      return false;
    };

    /* The picture an animation shows (an ImageData), once every frame asked for so far is
       drawn: a promise, since the canvas may belong to a worker, where the page cannot read it. */
    Tesselink_picture = function (id) {
      return surfaces[id].read();
    };

    Tesselink_modediv = (function () {
      var version = isIE();
      return version !== false && version < 11;
    })();

    if (!Tesselink_modediv) {
      spareWorker = startWorker();
    }

    if (document.addEventListener) {
      document.addEventListener('visibilitychange', function () {
        var id;
        for (id in players) {
          if (players.hasOwnProperty(id)) {
            players[id].refresh();
          }
        }
      }, false);
    }
    if (window.addEventListener) {
      window.addEventListener('load', Tesselink_init, false);
    } else if (window.attachEvent) {
      window.attachEvent('onload', Tesselink_init);
    }
  })();
}
Tesselink_init();
