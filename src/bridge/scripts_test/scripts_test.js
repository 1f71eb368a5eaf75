'use strict';
// The host application's scripts under ../scripts, tested without the host. Each of 169, 170,
// 172 and 173 is an AppleScript wrapper that hands one JavaScript string to the host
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
const kUndo = '173-undoruby.applescript';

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
      '\t\tset answer to do script js language javascript with arguments argv\n' +
      '\tend tell\n\treturn answer as text\nend run\n',
  [kUndo]: (js) => `on run argv\n\tset js to "${js}${kTell}` +
      '\t\tset answer to do script js language javascript with arguments argv\n' +
      '\tend tell\n\treturn answer as text\nend run\n',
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
const scripts =
    Object.fromEntries([kCount, kContents, kSetRuby, kUndo].map((n) => [n, readScript(n)]));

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
// there before (code point positions from 0, end excluded), the script's arguments (the undo
// step's name and the document id after them, `tail`, are kStepName and "" unless the case
// says), and the story afterwards ({base|reading} group ruby, <base|reading> per-character
// ruby) or the error.
const kText = '東京タワーへ行く';
const kStepName = 'ルビ 14:03:27';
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

  // The undo step's name, and the document the command's earlier hand-overs went to.
  {name: 'the id of the front document', argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'],
   tail: [kStepName, '1'], after: '{東京|とうきょう}タワーへ行く'},
  {name: 'the front document is not the one of the earlier hand-overs',
   argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'], tail: [kStepName, '2'],
   error: /^the front document is not the one this command set ruby in$/},
  {name: 'no undo step name', argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'],
   tail: ['', ''], error: /^no undo step name$/},
  {name: 'the arguments end before the undo step name',
   argv: ['1', '1,', '2,', 'とうきょう,', 'g,', '0'], tail: [], error: /^no undo step name$/},
];

for (const unit of kUnits) {
  for (const c of setRubyCases) {
    test(`setruby, ${unit}: ${c.name}`, () => {
      const host = new StandInHost({unit});
      const story = host.story(c.text ?? kText);
      for (const [from, to, reading, kind] of c.old ?? []) story.withRuby(from, to, reading, kind);
      const before = story.render();
      (c.select ?? ((h, s) => h.select(h.frame(s))))(host, story);

      const outcome = run(kSetRuby, host, [...c.argv, ...(c.tail ?? [kStepName, ''])]);
      if (c.error) {
        assert.match(outcome.error ?? `no error, and the story reads ${story.render()}`, c.error);
        assert.equal(story.render(), before);
        assert.equal(host.writes, 0, 'a refused hand-over changes nothing');
        assert.deepEqual(host.front?.history() ?? [], []);
        return;
      }
      assert.equal(story.render(), c.after);
      // One undo step of the name given for the whole hand-over: one doScript, in the mode that
      // makes one step, and nothing written outside it; none at all when nothing changes. The
      // answer says which, and the document.
      const changed = host.writes > 0;
      assert.deepEqual(outcome, {result: `${changed ? 1 : 0}\t1\tstory.indd`});
      assert.equal(host.doScriptCalls.length, changed ? 1 : 0);
      for (const call of host.doScriptCalls) {
        assert.equal(call.language, ScriptLanguage.JAVASCRIPT);
        assert.equal(call.undoMode, UndoModes.ENTIRE_SCRIPT);
        assert.equal(call.undoName, kStepName);
      }
      assert.equal(host.writesOutside, 0);
      assert.deepEqual(host.front.history(), changed ? [kStepName] : []);
    });
  }
}

// undoruby. Each case builds a history in the host: hand-overs of ruby commands, run through
// script 172 (`ruby`), and the user's own edits; then 173 runs with the last command's step
// name, the number of steps the bridge counted and the id of the command's document (`argv`,
// unless the case says). The case gives the answer, the story of story.indd afterwards, and the
// undo history each open document is left with, the oldest step first.
const kEarlierStep = 'ルビ 13:58:02';

// One hand-over of a command whose steps are named `name`: group ruby `reading` over the
// characters [from, to] (from 1, inclusive) of the story, with overwrite on.
function ruby(host, story, from, to, reading, name) {
  host.select(host.frame(story));
  const outcome = run(kSetRuby, host,
                      ['1', `${from},`, `${to},`, `${reading},`, 'g,', '1', name, '']);
  assert.match(outcome.result ?? outcome.error, /^1\t/, 'the hand-over made its undo step');
}
// The user types `character` over the story's character at `at` (from 0), in the host.
function typeOver(host, story, at, character) {
  host.userEdit(story, 'Typing', (s) => { s.chars[at].contents = character; });
}

const undoCases = [
  {name: 'the last command\'s steps, undone exactly, and nothing before them',
   build: (h, s) => {
     typeOver(h, s, 2, 'に');
     ruby(h, s, 1, 2, 'とうきょう', kEarlierStep);
     ruby(h, s, 1, 2, 'ひがしきょう', kStepName);
     ruby(h, s, 4, 4, 'い', kStepName);
   },
   count: 2, answer: 'done\t2', after: '{東京|とうきょう}に行く',
   histories: {'story.indd': ['Typing', kEarlierStep]}},
  {name: 'a user\'s edit after the command stops the undo before it begins',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     typeOver(h, s, 2, 'に');
   },
   count: 1, answer: 'stopped\t0\tTyping', after: '{東京|とうきょう}に行く',
   histories: {'story.indd': [kStepName, 'Typing']}},
  {name: 'a user\'s edit between the command\'s steps: the steps after it are undone',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     typeOver(h, s, 2, 'に');
     ruby(h, s, 4, 4, 'い', kStepName);
   },
   count: 2, answer: 'stopped\t1\tTyping', after: '{東京|とうきょう}に行く',
   histories: {'story.indd': [kStepName, 'Typing']}},
  {name: 'the command undone in the host already: the earlier command\'s step is not undone',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kEarlierStep);
     ruby(h, s, 4, 4, 'い', kStepName);
     h.front.object.undo();
   },
   count: 1, answer: `stopped\t0\t${kEarlierStep}`, after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kEarlierStep]}},
  {name: 'no more steps than the command made, even under the same name',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     ruby(h, s, 4, 4, 'い', kStepName);
   },
   count: 1, answer: 'done\t1', after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kStepName]}},
  {name: 'zero steps: nothing is undone',
   build: (h, s) => ruby(h, s, 1, 2, 'とうきょう', kStepName),
   count: 0, answer: 'done\t0', after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kStepName]}},
  {name: 'an empty history', build: () => {}, count: 1, answer: 'stopped\t0\t',
   after: '東京へ行く', histories: {'story.indd': []}},
  {name: 'no document open',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     h.close(h.front);
   },
   count: 1, answer: 'no-document\t0', after: '{東京|とうきょう}へ行く', histories: {}},
  {name: 'another document in front: neither document is touched',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     const other = h.open('other.indd');
     ruby(h, h.story('大阪'), 1, 2, 'おおさか', kStepName);
     h.bringToFront(other);
   },
   count: 1, answer: 'not-front\t0\tother.indd', after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kStepName], 'other.indd': [kStepName]}},
  {name: 'the command\'s document closed: the one in front is not touched',
   build: (h, s) => {
     const mine = h.front;
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     h.open('other.indd');
     ruby(h, h.story('大阪'), 1, 2, 'おおさか', kStepName);
     h.close(mine);
   },
   count: 1, answer: 'closed\t0', after: '{東京|とうきょう}へ行く',
   histories: {'other.indd': [kStepName]}},
  {name: 'the host refuses the undo',
   build: (h, s) => {
     ruby(h, s, 1, 2, 'とうきょう', kStepName);
     h.front.undoRefusal = 'the document is busy';
   },
   count: 1, answer: 'failed\t0\tthe document is busy', after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kStepName]}},

  // Refused arguments: nothing is undone.
  ...[['', '1', '1', /^no undo step name$/],
      [kStepName, 'x', '1', /^the step count is x$/],
      [kStepName, '-1', '1', /^the step count is -1$/],
      [kStepName, '01', '1', /^the step count is 01$/],
      [kStepName, '1', '', /^the document id is $/],
      [kStepName, '1', '1.0', /^the document id is 1\.0$/]].map(([name, count, id, error]) => ({
    name: `refused: step name "${name}", count "${count}", document "${id}"`,
    build: (h, s) => ruby(h, s, 1, 2, 'とうきょう', kStepName),
    argv: [name, count, id], error, after: '{東京|とうきょう}へ行く',
    histories: {'story.indd': [kStepName]},
  })),
  {name: 'refused: the document id missing',
   build: (h, s) => ruby(h, s, 1, 2, 'とうきょう', kStepName), argv: [kStepName, '1'],
   error: /^no undo step name$/, after: '{東京|とうきょう}へ行く',
   histories: {'story.indd': [kStepName]}},
];

for (const c of undoCases) {
  test(`undoruby: ${c.name}`, () => {
    const host = new StandInHost();
    const story = host.story('東京へ行く');
    const mine = host.front;
    c.build(host, story);
    const outcome = run(kUndo, host, c.argv ?? [kStepName, String(c.count), String(mine.id)]);
    if (c.error) {
      assert.match(outcome.error ?? `no error but ${outcome.result}`, c.error);
    } else {
      assert.deepEqual(outcome, {result: c.answer});
    }
    assert.equal(story.render(), c.after);
    const histories = Object.fromEntries(host.docs.map((doc) => [doc.name, doc.history()]));
    assert.deepEqual(histories, c.histories);
    // Only the command's document is ever undone in.
    for (const doc of host.docs) {
      if (doc !== mine) assert.equal(doc.undoCalls, 0, `undo in ${doc.name}`);
    }
  });
}
