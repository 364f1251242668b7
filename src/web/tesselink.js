/*
  Tesselink web player.
  Plays the animations of a page: each animation script fills the tables below, indexed by the
  animation id; the player builds the elements in front of the script element that names the
  animation and copies the changed blocks of every frame from the tile sheet onto one surface.

  Layout rule of this file: the self-contained page joins its lines, trimmed, without any
  separator. So there are no line comments, every statement ends with a semicolon, and no line
  break stands where two tokens would run together when the lines are joined.
*/
var Tesselink_init_allinone;
var Tesselink_already_run;
var Tesselink_play = {};
var Tesselink_force = {};
var Tesselink_wait = {};
var Tesselink_xpos = {};
var Tesselink_img_src, Tesselink_delay, Tesselink_blocs_durations, Tesselink_blocs_coords;
var Tesselink_width, Tesselink_height, Tesselink_btns, Tesselink_btns_style, Tesselink_btns_hover;
var Tesselink_btns_pos, Tesselink_btns_col, Tesselink_btns_fw, Tesselink_lab_style;
var Tesselink_progressvalue, Tesselink_modediv;
var Tesselink_init, Tesselink_insertdiv, Tesselink_animate, Tesselink_run;
var Tesselink_insert_slider_btn, Tesselink_in_m, Tesselink_out_m, Tesselink_pp, Tesselink_sp;
var Tesselink_c_b, Tesselink_mv_b, Tesselink_in_b, Tesselink_out_b, SetTessProgress;
var include, isIE, wrapFunction;
if (!Tesselink_already_run) {
  Tesselink_already_run = 1;
  (function () {
    var SUB_WAITS = 36;
    var LONG_SHOW_TIME = 360;
    var IDLE_TICKS = 60;
    var FADE_STEP_MS = 36;
    var FADE_HOLD_MS = 8000;
    var SPEED_MAX = 9.6;
    var SPEED_MIN = 0.1;
    var BTN_COLOUR = '#363636';
    var WEBSITE = '@TESSELINK_WEBSITE_URL@';
    var fadeTimers = {};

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
      script.src = address + '?' + new Date().getTime();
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

    /* The bar keeps its layout while hidden, so the progress fill, measured against the track,
       is right at once when the bar appears. */
    function setBarShown(bar, shown) {
      bar.style.visibility = shown ? 'visible' : 'hidden';
    }

    function setLabel(element, text) {
      element.setAttribute('aria-label', text);
      element.setAttribute('title', text);
    }

    function isActivationKey(e) {
      var key = e.key;
      var code = e.keyCode || e.which;
      return key == 'Enter' || key == ' ' || key == 'Spacebar' || code == 13 || code == 32;
    }

    /* Enter and Space act on a control as a click does; focus and typing count as presence. */
    function makeKeyboardControl(id, element, action) {
      element.setAttribute('role', 'button');
      element.setAttribute('tabindex', '0');
      element.onfocus = function () {
        Tesselink_in_m(id);
      };
      element.onkeydown = function (e) {
        e = eventOf(e);
        Tesselink_in_m(id);
        if (!isActivationKey(e)) {
          return true;
        }
        action();
        if (e.preventDefault) {
          e.preventDefault();
        }
        e.returnValue = false;
        return false;
      };
    }

    /* A control button that a click, Enter or Space activates. */
    function makeActionControl(id, element, label, action) {
      element.onclick = action;
      setLabel(element, label);
      makeKeyboardControl(id, element, action);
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

    Tesselink_init = function () {
      var scripts, copy, i, ref;
      if (Tesselink_init_allinone) {
        Tesselink_init_allinone();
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
          if (Tesselink_img_src[ref] === undefined) {
            include(copy[i].getAttribute('data-js'), wrapFunction(Tesselink_insertdiv, this, [ref]));
          }
        }
      }
    };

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
      if (Tesselink_modediv) {
        container.style.width = width + 'px';
        container.style.height = height + 'px';
      } else {
        container.style.width = '100%';
        container.style.maxWidth = width + 'px';
      }
      container.onmousemove = container.onmouseover = function (e) {
        Tesselink_in_m(id, eventOf(e));
      };
      container.onmouseout = function (e) {
        Tesselink_out_m(id, eventOf(e));
      };
      container.setAttribute('tabindex', '0');
      container.setAttribute('aria-label', 'Animation');
      container.onfocus = function () {
        Tesselink_in_m(id);
      };
      return container;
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
      surface.style.boxSizing = 'content-box';
      surface.style.width = '100%';
      surface.style.height = 'auto';
      return surface;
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

    function buildControlBar(id) {
      var version = isIE();
      var bar = document.createElement('div');
      var barRow = document.createElement('div');
      var track = document.createElement('div');
      var fill = document.createElement('div');
      var hint = document.createElement('div');
      var buttonRow = document.createElement('div');
      var playPause = document.createElement('div');
      var slower = document.createElement('div');
      var speed = document.createElement('div');
      var faster = document.createElement('div');
      var percentage = document.createElement('div');
      var mark = document.createElement('a');

      bar.id = 'TL_div_' + id;
      bar.style.width = '100%';
      bar.style.height = '45px';
      bar.style.position = 'absolute';
      bar.style.bottom = '5px';
      bar.style.left = '0';
      bar.style.lineHeight = 'normal';
      bar.style.boxSizing = 'content-box';
      setBarShown(bar, false);
      if (version !== false && version <= 8) {
        bar.style.backgroundColor = '#323232';
      } else {
        bar.style.background = 'rgba(50, 50, 50, 0.5)';
      }
      bar.style.userSelect = 'none';
      bar.style.webkitUserSelect = 'none';
      bar.style.MozUserSelect = 'none';
      bar.onselectstart = function () {
        return false;
      };

      barRow.style.height = '11px';
      barRow.style.marginLeft = '15px';
      barRow.style.marginRight = '15px';
      barRow.style.marginTop = '2px';

      track.id = 'TL_b1_' + id;
      track.style.borderTop = '3px solid #DDDDDD';
      track.style.marginTop = '5px';
      track.style.width = '100%';
      track.style.height = '2px';
      track.style.lineHeight = '2px';
      setFloat(track, 'left');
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
      setLabel(track, 'Seek');
      makeKeyboardControl(id, track, function () {
        var x = Tesselink_xpos[id];
        Tesselink_c_b(id, { offsetX: x === undefined ? 0 : x });
      });

      fill.id = 'TL_b2_' + id;
      fill.style.marginTop = '-3px';
      fill.style.borderTop = '3px solid red';
      fill.style.width = '30%';
      fill.style.height = '1px';
      fill.style.lineHeight = '1px';
      setFloat(fill, 'left');
      fill.style.zIndex = '3';
      fill.style.position = 'relative';

      hint.id = 'TL_tt_' + id;
      hint.style.display = 'none';
      hint.style.width = '80px';
      hint.style.backgroundColor = 'black';
      hint.style.color = '#fff';
      hint.style.textAlign = 'center';
      hint.style.padding = '5px 0';
      hint.style.borderRadius = '6px';
      hint.style.position = 'absolute';
      hint.style.zIndex = '3';
      hint.style.marginTop = '-40px';

      buttonRow.style.height = '20px';
      buttonRow.style.width = '100%';
      buttonRow.style.position = 'relative';

      playPause.id = 'TL_pp_' + id;
      Tesselink_insert_slider_btn(playPause, 'right', '&#9616;&#9616;', true);
      playPause.style.width = '24px';
      playPause.style.fontSize = '0.6em';
      makeActionControl(id, playPause, 'Pause', function () {
        Tesselink_pp(id);
      });

      slower.id = 'TL_spm_' + id;
      Tesselink_insert_slider_btn(slower, 'right', '-', true);
      makeActionControl(id, slower, 'Slower', function () {
        Tesselink_sp(id, 0);
      });

      speed.id = 'TL_sp_' + id;
      Tesselink_insert_slider_btn(speed, 'center', '1.0', false);

      faster.id = 'TL_spp_' + id;
      Tesselink_insert_slider_btn(faster, 'left', '+', true);
      makeActionControl(id, faster, 'Faster', function () {
        Tesselink_sp(id, 1);
      });

      percentage.id = 'TL_time_' + id;
      Tesselink_insert_slider_btn(percentage, 'center', '', false);

      mark.id = 'TL_pw_' + id;
      mark.href = WEBSITE;
      mark.target = '_blank';
      mark.rel = 'noopener';
      mark.innerHTML = 'Powered by Tesselink';
      mark.style.fontSize = '0.7em';
      mark.style.fontFamily = 'Arial,Helvetica,sans-serif';
      mark.style.color = '#dddddd';
      mark.style.textDecoration = 'none';
      mark.style.lineHeight = '20px';
      mark.style.paddingTop = '2px';
      mark.style.marginRight = '15px';
      setFloat(mark, 'right');
      mark.onfocus = function () {
        Tesselink_in_m(id);
      };

      track.appendChild(fill);
      barRow.appendChild(track);
      bar.appendChild(barRow);
      bar.appendChild(hint);
      buttonRow.appendChild(playPause);
      buttonRow.appendChild(slower);
      buttonRow.appendChild(speed);
      buttonRow.appendChild(faster);
      buttonRow.appendChild(percentage);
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
        panel.style.height = '100%';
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
            if (e.preventDefault) {
              e.preventDefault();
            }
            return onChapterClick.call(this);
          }
          return true;
        };
        row.appendChild(button);
      }
      return row;
    }

    Tesselink_insertdiv = function (id) {
      var anchor, parent, container, surface, bar, before;
      var width = Tesselink_width[id];
      var height = Tesselink_height[id];
      Tesselink_play[id] = true;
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
      Tesselink_animate(id);
    };

    Tesselink_animate = function (id) {
      var sheet = new Image();
      Tesselink_progressvalue[id] = 0;
      sheet.onload = function () {
        var panel = byId('TL_wait_' + id);
        var surface = byId(Tesselink_modediv ? 'TL_can_' + id : 'TL_canva_' + id);
        sheet.onload = null;
        if (panel) {
          panel.parentNode.removeChild(panel);
        }
        Tesselink_run(id, null, sheet, Tesselink_blocs_durations[id], Tesselink_blocs_coords[id],
          surface, Tesselink_modediv ? 1 : 0);
      };
      sheet.src = Tesselink_img_src[id];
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

    function updateChapters(id, frame, mode) {
      var chapters = Tesselink_btns[id] || [];
      var overlayOn = hasText(Tesselink_lab_style[id]) && mode == 0;
      var current = 0;
      var i, button;
      for (i = 0; i < chapters.length; i++) {
        if (overlayOn && frame == chapters[i][1]) {
          startTitleFade(id, chapters[i][0]);
        }
        if (frame >= chapters[i][1]) {
          current = i;
        }
      }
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

    function idleStep(id) {
      var count = Tesselink_wait[id];
      if (count === undefined || count === null) {
        return;
      }
      if (count > IDLE_TICKS) {
        setBarShown(byId('TL_div_' + id), false);
        Tesselink_out_b(id);
      } else {
        Tesselink_wait[id] = count + 1;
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

    Tesselink_run = function (id, pending, sheet, durations, coords, surface, mode) {
      var context = mode == 1 ? null : surface.getContext('2d');
      var sheetAddress = Tesselink_img_src[id];
      var lastDrawn = -1;
      var timer = null;

      function drawBlock(block) {
        var piece;
        if (mode == 1) {
          piece = document.createElement('div');
          piece.style.position = 'absolute';
          piece.style.overflow = 'hidden';
          piece.style.left = block[4] + 'px';
          piece.style.top = block[5] + 'px';
          piece.style.width = block[2] + 'px';
          piece.style.height = block[3] + 'px';
          piece.style.backgroundImage = "url('" + sheetAddress + "')";
          piece.style.backgroundPosition = '-' + block[0] + 'px -' + block[1] + 'px';
          surface.appendChild(piece);
        } else {
          context.drawImage(sheet, block[0], block[1], block[2], block[3], block[4], block[5], block[2], block[3]);
        }
      }

      function drawUpTo(position) {
        var showTime = 0;
        var blocks, i;
        do {
          if (lastDrawn >= position) {
            lastDrawn = -1;
          }
          lastDrawn++;
          if (mode == 1 && lastDrawn == 0) {
            surface.innerHTML = '';
          }
          blocks = coords[lastDrawn];
          for (i = 0; i < blocks.length; i++) {
            drawBlock(blocks[i]);
          }
          showTime = durations[lastDrawn] / Tesselink_delay[id];
        } while (lastDrawn != position);
        return showTime;
      }

      function showProgress() {
        var count = durations.length;
        var position = Tesselink_progressvalue[id];
        var track = byId('TL_b1_' + id);
        byId('TL_time_' + id).innerHTML = Math.floor(100 * position / count) + '%';
        byId('TL_b2_' + id).style.width = Math.floor(position * track.offsetWidth / count) + 'px';
      }

      function tick(subWait, subCount) {
        var showTime = -1;
        var position;
        if (Tesselink_play[id] || Tesselink_force[id]) {
          idleStep(id);
          if (subWait > 0 && subCount < SUB_WAITS && lastDrawn + 1 == Tesselink_progressvalue[id]) {
            timer = setTimeout(wrapFunction(tick, this, [subWait, subCount + 1]), subWait);
            return;
          }
          Tesselink_force[id] = false;
          position = framePosition(Tesselink_progressvalue[id], durations.length);
          showTime = drawUpTo(position);
          updateChapters(id, lastDrawn, mode);
          Tesselink_progressvalue[id] = position + 1;
        }
        showProgress();
        if (showTime > LONG_SHOW_TIME) {
          timer = setTimeout(wrapFunction(tick, this, [showTime / SUB_WAITS, 1]), showTime / SUB_WAITS);
        } else {
          timer = setTimeout(wrapFunction(tick, this, [0, 0]), showTime > 0 ? showTime : 0);
        }
      }

      if (pending) {
        clearTimeout(pending);
      }
      tick(0, 0);
    };

    Tesselink_in_m = function (id) {
      var bar = byId('TL_div_' + id);
      if (bar) {
        setBarShown(bar, true);
      }
      Tesselink_wait[id] = 0;
    };

    Tesselink_out_m = function (id) {
      if (Tesselink_play[id]) {
        setBarShown(byId('TL_div_' + id), false);
      }
    };

    Tesselink_pp = function (id) {
      var button = byId('TL_pp_' + id);
      Tesselink_play[id] = !Tesselink_play[id];
      if (Tesselink_play[id]) {
        button.innerHTML = '&#9616;&#9616;';
        button.style.fontSize = '0.6em';
        setLabel(button, 'Pause');
        Tesselink_wait[id] = 0;
      } else {
        button.innerHTML = '&#9658;';
        button.style.fontSize = '1.0em';
        setLabel(button, 'Play');
        setBarShown(byId('TL_div_' + id), true);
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
    };

    Tesselink_in_b = function (id) {
      var track = byId('TL_b1_' + id);
      var fill = byId('TL_b2_' + id);
      track.style.borderTop = '5px solid #DDDDDD';
      fill.style.borderTop = '5px solid #FF0000';
      fill.style.marginTop = '-5px';
      track.style.height = '0px';
      track.style.lineHeight = '0px';
      byId('TL_tt_' + id).style.display = 'block';
    };

    Tesselink_out_b = function (id) {
      var track = byId('TL_b1_' + id);
      var fill = byId('TL_b2_' + id);
      track.style.borderTop = '3px solid #DDDDDD';
      fill.style.borderTop = '3px solid #FF0000';
      fill.style.marginTop = '-3px';
      track.style.height = '2px';
      track.style.lineHeight = '2px';
      byId('TL_tt_' + id).style.display = 'none';
    };

    Tesselink_mv_b = function (id, e) {
      var x = pointerX(eventOf(e));
      var track = byId('TL_b1_' + id);
      var bar = byId('TL_div_' + id);
      var hint = byId('TL_tt_' + id);
      hint.innerHTML = Math.floor(100 * x / track.offsetWidth) + '%';
      hint.style.left = Math.max(10, Math.min(bar.offsetWidth - 100, x - 40)) + 'px';
      Tesselink_xpos[id] = x;
    };

    Tesselink_c_b = function (id, e) {
      var x = pointerX(eventOf(e));
      var track = byId('TL_b1_' + id);
      Tesselink_force[id] = true;
      Tesselink_xpos[id] = x;
      Tesselink_progressvalue[id] = Math.floor(x * Tesselink_blocs_durations[id].length / track.offsetWidth);
    };

    SetTessProgress = function (id, frame) {
      Tesselink_progressvalue[id] = frame;
      return false;
    };

    Tesselink_modediv = (function () {
      var version = isIE();
      return version !== false && version < 11;
    })();

    if (window.addEventListener) {
      window.addEventListener('load', Tesselink_init, false);
    } else if (window.attachEvent) {
      window.attachEvent('onload', Tesselink_init);
    }
  })();
}
