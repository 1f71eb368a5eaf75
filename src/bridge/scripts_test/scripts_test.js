'use strict';
// The host application's scripts under ../scripts, tested without the host. Each of 169, 170
// and 172 is an AppleScript wrapper that hands one JavaScript string to the host
// (`do script js language javascript`); here that JavaScript is taken out of the wrapper and
// run under node against a stand-in of the host's object model (host_stand_in.js), with
// `arguments` bound as the host binds them. The wrappers themselves are checked as text.
// What this cannot show, the AppleScript layer running and the real object model, needs a Mac
// with the host application.
//
// The host's JavaScript is ExtendScript, an ECMAScript 3 dialect: the scripts run here with
// the later built-ins removed, and are parsed as ECMAScript 3 when Debian's node-acorn is there.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {StandInHost, RubyTypes, ScriptLanguage, UndoModes} = require('./host_stand_in.js');

const kScriptsFolder = path.join(__dirname, '..', 'scripts');
const kCount = '169-getselectclass.applescript';
const kContents = '170-getselectcontents.applescript';
const kSetRuby = '172-setruby.applescript';

function loadAcorn() {
  for (const where of ['acorn', '/usr/share/nodejs/acorn']) {
    try {
      return require(where);
    } catch (ignored) {}
  }
  return null;
}
const acorn = loadAcorn();

// What each wrapper must be around its JavaScript, after its leading comment: the string ends
// at the one quote before `tell`, and argv reaches the host as it came, or not at all.
const kTell = '"\n\ttell application id "com.adobe.InDesign"\n';
const kWrappers = {
  [kCount]: (js) => `on run argv\n\tset js to "${js}${kTell}` +
      '\t\tset answer to do script js language javascript\n' +
      '\tend tell\n\treturn answer as text\nend run\n',
  [kContents]: (js) => `on run argv\n\tset js to "${js}${kTell}` +
      '\t\tset answer to do script js language javascript with arguments argv\n' +
      '\tend tell\n\treturn answer as text\nend run\n',
  [kSetRuby]: (js) => `on run argv\n\tset js to "${js}${kTell}` +
      '\t\tdo script js language javascript with arguments argv\n' +
      '\tend tell\n\treturn ""\nend run\n',
};

// The script's source, its leading comment and its JavaScript: the text between
// `set js to "` and the next quote, which is where AppleScript ends the string.
function readScript(name) {
  const source = fs.readFileSync(path.join(kScriptsFolder, name), 'utf8');
  const comment = source.match(/^(--[^\n]*\n)*/)[0];
  const opening = 'set js to "';
  const begin = source.indexOf(opening);
  assert.notEqual(begin, -1, `${name} has no ${opening}`);
  const end = source.indexOf('"', begin + opening.length);
  assert.notEqual(end, -1, `${name}: the JavaScript string never ends`);
  return {source, comment, js: source.slice(begin + opening.length, end)};
}
const scripts = Object.fromEntries([kCount, kContents, kSetRuby].map((n) => [n, readScript(n)]));

// Run in a script's realm before it: the built-ins ExtendScript does not have.
const kWithoutLaterBuiltIns = `
  (function (global) {
    function strip(object, names) {
      for (var k = 0; k < names.length; k++) delete object[names[k]];
    }
    strip(Array.prototype, ['indexOf', 'lastIndexOf', 'forEach', 'map', 'filter', 'some', 'every',
      'reduce', 'reduceRight', 'find', 'findIndex', 'findLast', 'findLastIndex', 'includes',
      'fill', 'keys', 'values', 'entries', 'flat', 'flatMap', 'at', 'copyWithin']);
    strip(String.prototype, ['trim', 'trimStart', 'trimEnd', 'trimLeft', 'trimRight',
      'codePointAt', 'includes', 'startsWith', 'endsWith', 'repeat', 'padStart', 'padEnd',
      'normalize', 'at', 'replaceAll', 'matchAll']);
    strip(Array, ['isArray', 'from', 'of']);
    strip(String, ['fromCodePoint', 'raw']);
    strip(Date, ['now']);
    strip(Function.prototype, ['bind']);
    strip(Object, ['keys', 'values', 'entries', 'assign', 'create', 'defineProperty',
      'defineProperties', 'getPrototypeOf', 'getOwnPropertyNames', 'freeze', 'seal', 'isFrozen']);
    strip(global, ['JSON', 'Map', 'Set', 'WeakMap', 'WeakSet', 'Promise', 'Proxy', 'Reflect',
      'Symbol']);
  })(this);
`;

// Runs the JavaScript of `name` as the host would, with `argv` as its arguments: the value of
// its last statement, or the message of what it threw.
function run(name, host, argv = []) {
  const context = vm.createContext({});
  vm.runInContext(kWithoutLaterBuiltIns, context);
  host.makeArray = (items) => {
    const array = vm.runInContext('[]', context);
    for (const item of items) array.push(item);
    return array;
  };
  context.app = host.app;
  context.RubyTypes = RubyTypes;
  context.ScriptLanguage = ScriptLanguage;
  context.UndoModes = UndoModes;
  context.arguments = host.makeArray(argv);
  try {
    return {result: vm.runInContext(scripts[name].js, context, {filename: name})};
  } catch (error) {
    return {error: String(error && error.message)};
  }
}

// Every case runs with the stand-in counting a character outside the BMP once and twice.
const kUnits = ['codePoint', 'utf16'];

test('each wrapper hands its JavaScript over as one string and argv through unchanged', () => {
  for (const [name, {source, comment, js}] of Object.entries(scripts)) {
    assert.ok(!js.includes('\\'), `${name}: a backslash would be an AppleScript escape`);
    assert.equal(source, comment + kWrappers[name](js), `${name}: the wrapper around the JavaScript`);
    // The text reaches the host through AppleScript: ASCII keeps it free of any encoding.
    assert.ok(/^[\x09\x0a\x20-\x7e]*$/.test(js), `${name}: the JavaScript is not plain ASCII`);
  }
  assert.ok(!/\barguments\b/.test(scripts[kCount].js), `${kCount} is given no arguments`);
});

test('the JavaScript parses under node', () => {
  for (const [name, {js}] of Object.entries(scripts)) {
    assert.doesNotThrow(() => new vm.Script(js, {filename: name}), name);
  }
});

test('the JavaScript is ECMAScript 3, the host\'s dialect',
     {skip: acorn ? false : 'node-acorn is not installed (scripts/setup installs it)'}, () => {
  for (const [name, {js}] of Object.entries(scripts)) {
    assert.doesNotThrow(() => acorn.parse(js, {ecmaVersion: 3, sourceType: 'script'}), name);
  }
});

test('the three scripts number the selection items the same way', () => {
  const numbering = (js) => js.match(/function selectionItems\(\) \{\n[\s\S]*?\n\}\n/)[0];
  assert.equal(numbering(scripts[kContents].js), numbering(scripts[kCount].js));
  assert.equal(numbering(scripts[kSetRuby].js), numbering(scripts[kCount].js));
});

// Selections, and the texts of the items they hold, in order.
const selectionCases = [
  {name: 'no document', texts: [],
   select: (h) => { h.documentCount = 0; h.select(h.frame(h.story('東京'))); }},
  {name: 'an empty selection', texts: [], select: (h) => h.select()},
  {name: 'two frames', texts: ['東京タワーへ行く', '𠮟られる'],
   select: (h) => h.select(h.frame(h.story('東京タワーへ行く')), h.frame(h.story('𠮟られる')))},
  {name: 'an insertion point', texts: [],
   select: (h) => h.select(h.insertionPoint(h.story('東京'), 1))},
  {name: 'a frame holding no text, then one that does', texts: ['京都'],
   select: (h) => h.select(h.frame(h.story('')), h.frame(h.story('京都')))},
  {name: 'a run of text', texts: ['タワー'],
   select: (h) => h.select(h.range(h.story('東京タワーへ行く'), 2, 5))},
  {name: 'a page item without text, then a frame', texts: ['大阪'],
   select: (h) => h.select(h.rectangle(), h.frame(h.story('大阪')))},
  {name: 'a frame holding only an anchored object', texts: [],
   select: (h) => h.select(h.frame(h.story('x').specialCharacter()))},
];

for (const unit of kUnits) {
  for (const c of selectionCases) {
    test(`selection, ${unit}: ${c.name}: the item count and each item's text`, () => {
      const host = new StandInHost({unit});
      c.select(host);
      assert.deepEqual(run(kCount, host), {result: String(c.texts.length)});
      c.texts.forEach((text, k) => {
        assert.deepEqual(run(kContents, host, [String(k + 1)]), {result: text}, `item ${k + 1}`);
      });
      const past = run(kContents, host, [String(c.texts.length + 1)]);
      assert.match(past.error ?? '', /^no selection item \d+ \(\d+ items\)$/);
      assert.equal(host.writes, 0);
    });
  }
}

test('getselectcontents refuses an item number that is not one', () => {
  const host = new StandInHost();
  host.select(host.frame(host.story('東京')));
  for (const number of ['0', '1.5', '01', ' 1', '', 'x']) {
    assert.match(run(kContents, host, [number]).error ?? '', /^no selection item/, `"${number}"`);
  }
});

// setruby: the text of the one frame selected (or `select` for another selection), old ruby
// there before (code point positions from 0, end excluded), the script's arguments, and the
// story afterwards ({base|reading} group ruby, <base|reading> per-character ruby) or the error.
const kText = '東京タワーへ行く';
const setRubyCases = [
  {name: 'group ruby', argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'],
   after: '{東京|とうきょう}タワーへ行く'},
  {name: 'per-character and group ruby, the worked lists',
   argv: ['1', '1,3,4,5,7,', '2,3,4,5,7,', 'とうきょう,た,わ,ー,い,', 'g,m,m,m,m,', '0'],
   after: '{東京|とうきょう}<タ|た><ワ|わ><ー|ー>へ<行|い>く'},
  {name: 'empty lists change nothing', argv: ['1', '', '', '', '', '1'], after: kText},
  {name: 'overwrite off: old ruby stays, the rest is set', old: [[6, 7, 'ゆ', 'g']],
   argv: ['1', '1,7,', '2,7,', 'とうきょう,い,', 'g,g,', '0'],
   after: '{東京|とうきょう}タワーへ{行|ゆ}く'},
  {name: 'overwrite on: the new ruby replaces the old', old: [[6, 7, 'ゆ', 'g']],
   argv: ['1', '1,7,', '2,7,', 'とうきょう,い,', 'g,g,', '1'],
   after: '{東京|とうきょう}タワーへ{行|い}く'},
  {name: 'overwrite on: an old ruby met in part goes whole', old: [[0, 5, 'とうきょうたわー', 'g']],
   argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '1'], after: '{東京|とうきょう}タワーへ行く'},
  {name: 'overwrite off: an old ruby met in part stays', old: [[0, 5, 'とうきょうたわー', 'g']],
   argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'], after: '{東京タワー|とうきょうたわー}へ行く'},
  {name: 'an empty reading sets nothing and removes nothing', old: [[2, 3, 'た', 'm']],
   argv: ['1', '3,4,', '3,4,', ',わ,', 'm,m,', '1'], after: '東京<タ|た><ワ|わ>ーへ行く'},
  {name: 'positions count from the start of a selected run of text',
   select: (h, story) => h.select(h.range(story, 2, 8)),
   argv: ['1', '5,', '5,', 'い,', 'g,', '0'], after: '東京タワーへ{行|い}く'},
  {name: 'the second of two items', text: '大阪',
   select: (h, story) => h.select(h.frame(h.story('京都')), h.frame(story)),
   argv: ['2', '1,', '2,', 'おおさか,', 'g,', '0'], after: '{大阪|おおさか}'},
  {name: 'outside the BMP: a ruby on 𠮟 and one after it', text: '𠮟る子供',
   argv: ['1', '1,3,', '1,4,', 'しか,こども,', 'm,g,', '0'], after: '<𠮟|しか>る{子供|こども}'},
  {name: 'outside the BMP: a group ruby over 𠮟', text: '𠮟責する',
   argv: ['1', '1,', '2,', 'しっせき,', 'g,', '0'], after: '{𠮟責|しっせき}する'},
  {name: 'outside the BMP: overwrite takes the whole old ruby', text: '𠮟責する',
   old: [[0, 2, 'しっせき', 'g']], argv: ['1', '2,', '2,', 'せき,', 'g,', '1'],
   after: '𠮟{責|せき}する'},

  // Refused: nothing changes, not even the rubies before the bad one.
  {name: 'a range outside the item', argv: ['1', '1,7,', '2,9,', 'とうきょう,い,', 'g,g,', '0'],
   error: /^the ruby over 7-9 is outside item 1 \(8 characters\)$/},
  {name: 'a range outside the item, counted in characters', text: '𠮟る',
   argv: ['1', '3,', '3,', 'る,', 'g,', '0'], error: /outside item 1 \(2 characters\)/},
  {name: 'a start after its end', argv: ['1', '2,', '1,', 'とうきょう,', 'g,', '0'],
   error: /^the ruby over 2-1 is outside/},
  {name: 'lists of different lengths', argv: ['1', '1,3,', '2,', 'とうきょう,', 'g,', '0'],
   error: /^the ruby lists have different lengths \(2, 1, 1, 1\)$/},
  {name: 'a list without its final comma', argv: ['1', '1', '2,', 'とうきょう,', 'g,', '0'],
   error: /^the start list does not end with a comma$/},
  {name: 'an item number out of range', argv: ['2', '1,', '2,', 'とうきょう,', 'g,', '0'],
   error: /^no selection item 2 \(1 items\)$/},
  {name: 'item number 0', argv: ['0', '1,', '2,', 'とうきょう,', 'g,', '0'],
   error: /^no selection item 0/},
  {name: 'no document', select: (h) => { h.documentCount = 0; },
   argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'], error: /^no selection item 1 \(0 items\)$/},
  {name: 'a kind neither m nor g', argv: ['1', '1,', '2,', 'とうきょう,', 'x,', '0'],
   error: /^the kind x is neither m nor g$/},
  {name: 'a position that is not a plain number', argv: ['1', '1.5,', '2,', 'か,', 'g,', '0'],
   error: /^the start list holds 1\.5, which is not a position$/},
  {name: 'a position with a leading zero', argv: ['1', '1,', '02,', 'か,', 'g,', '0'],
   error: /^the end list holds 02/},
  {name: 'two rubies over one character', argv: ['1', '1,2,', '2,2,', 'とうきょう,きょう,', 'g,m,', '0'],
   error: /^two rubies share character 2$/},
  {name: 'an overwrite flag other than 1 or 0', argv: ['1', '1,', '2,', 'とうきょう,', 'g,', 'yes'],
   error: /^the overwrite flag is yes$/},
];

for (const unit of kUnits) {
  for (const c of setRubyCases) {
    test(`setruby, ${unit}: ${c.name}`, () => {
      const host = new StandInHost({unit});
      const story = host.story(c.text ?? kText);
      for (const [from, to, reading, kind] of c.old ?? []) story.withRuby(from, to, reading, kind);
      const before = story.render();
      (c.select ?? ((h, s) => h.select(h.frame(s))))(host, story);

      const outcome = run(kSetRuby, host, c.argv);
      if (c.error) {
        assert.match(outcome.error ?? `no error, and the story reads ${story.render()}`, c.error);
        assert.equal(story.render(), before);
        assert.equal(host.writes, 0, 'a refused hand-over changes nothing');
        return;
      }
      assert.deepEqual(outcome, {result: ''});
      assert.equal(story.render(), c.after);
      // One undo step for the whole hand-over: one doScript, in the mode that makes one step,
      // and nothing written outside it.
      assert.equal(host.doScriptCalls.length, 1);
      const [call] = host.doScriptCalls;
      assert.equal(call.language, ScriptLanguage.JAVASCRIPT);
      assert.equal(call.undoMode, UndoModes.ENTIRE_SCRIPT);
      assert.equal(host.writesOutside, 0);
      assert.equal(host.undoSteps, host.writes > 0 ? 1 : 0);
    });
  }
}
