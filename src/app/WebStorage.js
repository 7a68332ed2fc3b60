// The game's folder in the page (/ludo-vorlo: preferences, the secure store, screenshots) kept in
// the browser's IndexedDB, so a reload or a later visit finds the same guest and settings. The
// folder is read back before main() starts and written out every two seconds (when it changed) and
// when the page is hidden or left.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/ludo-vorlo';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('ludo-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('ludo: the saved game data could not be read (' + err + '); starting afresh');
    saved = contents();
    removeRunDependency('ludo-storage');
  });
  // One write at a time; a save asked for during one runs after it, so it covers every change.
  var saving = false, waiting = [];
  Module.ludoSave = function (done) {
    waiting.push(done || function () {});
    if (saving) return;
    saving = true;
    var callbacks = waiting;
    waiting = [];
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.warn('ludo: the game data could not be saved (' + err + ')');
      callbacks.forEach(function (cb) { cb(err); });
      if (waiting.length) Module.ludoSave(waiting.pop());
    });
  };
  // What the folder holds, as names, times and sizes: the two-second save runs only when it
  // changed, so a resting page does not write to the browser's storage for nothing.
  var saved = '';
  function contents() {
    var parts = [];
    (function walk(path) {
      FS.readdir(path).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var child = path + '/' + name, stat = FS.stat(child);
        parts.push(child + ' ' + stat.mtime.getTime() + ' ' + stat.size);
        if (FS.isDir(stat.mode)) walk(child);
      });
    })(dir);
    return parts.join('\n');
  }
  setInterval(function () {
    var now = contents();
    if (now === saved) return;
    saved = now;
    Module.ludoSave();
  }, 2000);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module.ludoSave();
  });
  window.addEventListener('pagehide', function () { Module.ludoSave(); });
});
