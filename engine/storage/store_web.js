// The persistent store's browser side (see store_web.cpp): one IndexedDB record per store, the
// store's JSON text under a key named like the native file. Every record is read once before
// main() starts, so the game reads its progress synchronously; each write is sent at once in its
// own transaction with strict durability, so a closed tab keeps every write that returned.
var gatecrashStore = {db: null, records: {}, problem: ''};

(function () {
  if (!Module['preRun']) Module['preRun'] = [];
  else if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(function () {
    if (typeof indexedDB === 'undefined') {
      gatecrashStore.problem = 'this browser offers no IndexedDB';
      return;
    }
    addRunDependency('gatecrash-store');
    var done = false;
    function finish(problem) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (problem) gatecrashStore.problem = problem;
      removeRunDependency('gatecrash-store');
    }
    // A browser that never answers (a blocked upgrade, a broken profile) must not hold the game.
    var timer = setTimeout(function () { finish('IndexedDB did not open within 5 s'); }, 5000);
    var open;
    try {
      open = indexedDB.open('gatecrash', 1);
    } catch (e) {
      finish('IndexedDB refused to open: ' + e);
      return;
    }
    open.onupgradeneeded = function () { open.result.createObjectStore('store'); };
    open.onerror = function () { finish('IndexedDB did not open: ' + open.error); };
    open.onsuccess = function () {
      var db = open.result;
      db.onversionchange = function () { db.close(); gatecrashStore.db = null; };
      var records = {};
      var tx;
      try {
        tx = db.transaction('store', 'readonly');
      } catch (e) {
        finish('IndexedDB cannot be read: ' + e);
        return;
      }
      var cursor = tx.objectStore('store').openCursor();
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (!c) return;
        records[c.key] = c.value;
        c.continue();
      };
      tx.oncomplete = function () {
        if (done) return;  // too late: this run keeps to memory, and so never overwrites the record
        gatecrashStore.records = records;
        gatecrashStore.db = db;
        finish('');
      };
      tx.onerror = function () { finish('IndexedDB cannot be read: ' + tx.error); };
    };
  });
})();

// Sends one record; false when there is no database to send it to.
function gatecrashStorePut(key, text) {
  gatecrashStore.records[key] = text;
  var db = gatecrashStore.db;
  if (!db) return false;
  try {
    var tx = db.transaction('store', 'readwrite', {durability: 'strict'});
    tx.objectStore('store').put(text, key);
    tx.onabort = function () { err('store: the write of ' + key + ' to IndexedDB failed: ' + tx.error); };
    if (tx.commit) tx.commit();
    return true;
  } catch (e) {
    err('store: the write of ' + key + ' to IndexedDB failed: ' + e);
    return false;
  }
}
