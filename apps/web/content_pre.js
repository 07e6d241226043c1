// The content folder in the browser: the page downloads content.pack (everything the game needs
// before its first frame) and, while the game runs, single files (road blocks, music); this puts
// them under /content, where the game reads them as it does from a disc. main() waits for the pack.
(function () {
  if (!Module['preRun']) Module['preRun'] = [];
  else if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  var queued = gatecrashPage.early.splice(0);  // files that came before the file system was there
  var ready = false;

  function write(path, bytes) {
    var dir = path.substring(0, path.lastIndexOf('/'));
    if (dir) FS.mkdirTree(dir);
    FS.writeFile(path, bytes);
  }
  // Called by the page for each file fetched while the game runs; true once the file is in place.
  Module['gatecrashWriteFile'] = function (path, bytes) {
    if (!ready) queued.push([path, bytes]);
    else write(path, bytes);
  };

  Module['preRun'].push(function () {
    addRunDependency('gatecrash-content');
    gatecrashPage.pack.then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var view = new DataView(buffer);
      var length = view.getUint32(0, true);
      var index = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
      var at = 4 + length;
      index.forEach(function (entry) {
        write('/content/' + entry[0], bytes.subarray(at, at + entry[1]));
        at += entry[1];
      });
      if (at !== bytes.length) throw new Error('content.pack is ' + bytes.length + ' bytes, its index says ' + at);
      ready = true;
      queued.forEach(function (q) { write(q[0], q[1]); });
      queued = [];
      removeRunDependency('gatecrash-content');
    }).catch(function (e) {
      gatecrashPage.fail('the game\'s content could not be loaded: ' + e);
    });
  });
})();
