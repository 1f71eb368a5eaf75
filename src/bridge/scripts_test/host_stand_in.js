'use strict';
// A stand-in for the part of the host application's scripting object model that the scripts
// under ../scripts touch, with the names and enumeration values of the host's published object
// model reference: app.documents (length, [index]), app.activeDocument, app.selection, texts[0],
// isValid, contents, characters (length, [index], itemByRange), the ruby properties rubyFlag,
// rubyString and rubyType, app.doScript, and of a document its id, name, undoName and undo().
//
// Each document keeps its undo history as the host shows it: a stack of named steps, the newest
// on top. A doScript in ENTIRE_SCRIPT (or FAST_ENTIRE_SCRIPT) mode that changes a document makes
// one step there, named by its undoName argument ("Script" without one); in SCRIPT_REQUEST mode
// and outside doScript each change is a step of its own; AUTO_UNDO folds its changes into the
// step before. undo() takes the top step back, putting the document's characters as they were
// before it; undoName is the top step's name, "" when there is none. What the user does in the
// host comes in as userEdit, a step of the name the host gives it.
//
// Ruby is kept as the host keeps it, as attributes of each character: setting a property on a
// range sets it on every character of the range. How the host counts a character outside the
// Basic Multilingual Plane is not settled by its reference, so the stand-in counts either way:
// `unit: 'codePoint'` makes 𠮟 one character, `unit: 'utf16'` two (its two UTF-16 units).
//
// A property the stand-in does not have throws when read or written, so a script that reaches
// for more than this fails here rather than on the host.

const RubyTypes = Object.freeze({GROUP_RUBY: 1249011570, PER_CHARACTER_RUBY: 1249013859});
const ScriptLanguage = Object.freeze({
  UNKNOWN: 1433299822,
  APPLESCRIPT_LANGUAGE: 1095978087,
  JAVASCRIPT: 1246973031,
  VISUAL_BASIC: 1447185511,
  UXPSCRIPT: 1431522407,
});
const UndoModes = Object.freeze({
  SCRIPT_REQUEST: 1699967573,
  ENTIRE_SCRIPT: 1699963733,
  AUTO_UNDO: 1699963221,
  FAST_ENTIRE_SCRIPT: 1699964501,
});
// contents of a text that is one special character (an anchored object, a table) is an
// enumerator of SpecialCharacters, a number, not a string; any number stands for it here.
const kSpecialCharacter = 1397058884;

// The characters of `text` as the host would hold them in `unit`.
function split(text, unit) {
  return unit === 'utf16' ? text.split('') : Array.from(text);
}

// `object` as the scripts see it: reading or writing a property it does not have throws.
function strict(object, what) {
  return new Proxy(object, {
    get(target, name, receiver) {
      if (typeof name === 'symbol' || name in target) return Reflect.get(target, name, receiver);
      throw new Error(`stand-in: ${what} has no property ${name}`);
    },
    set(target, name, value, receiver) {
      if (name in target) return Reflect.set(target, name, value, receiver);
      throw new Error(`stand-in: ${what} has no property ${String(name)} to set`);
    },
  });
}

class StandInHost {
  constructor({unit = 'codePoint'} = {}) {
    if (unit !== 'codePoint' && unit !== 'utf16') throw new Error(`unknown unit ${unit}`);
    this.unit = unit;
    this.nextDocumentId = 1;
    this.docs = [];
    this.front = null;
    this.open('story.indd');
    this.writes = 0;          // property writes on characters, in all
    this.writesOutside = 0;   // of those, writes made outside any doScript call
    this.undoSteps = 0;       // undo steps the writes made, counted as the host counts them
    this.doScriptCalls = [];
    this.inDoScript = null;
    // Arrays the host hands out; the test harness makes them in the script's own realm.
    this.makeArray = (items) => items.slice();
  }

  // Opens a new document named `name`, which comes to the front.
  open(name) {
    const doc = new Document(this, this.nextDocumentId++, name);
    this.docs.push(doc);
    this.front = doc;
    return doc;
  }
  close(doc) {
    this.docs = this.docs.filter((d) => d !== doc);
    if (this.front === doc) this.front = this.docs.length > 0 ? this.docs.at(-1) : null;
  }
  bringToFront(doc) {
    if (!this.docs.includes(doc)) throw new Error('stand-in: that document is not open');
    this.front = doc;
  }
  // Setting the count to 0 closes every document.
  get documentCount() { return this.docs.length; }
  set documentCount(count) {
    if (count !== 0) throw new Error('stand-in: documents are opened by open()');
    this.docs = [];
    this.front = null;
  }

  // A story holding `text` in the front document, its characters without ruby; with no document
  // open, in one that is not open.
  story(text) { return new Story(this, this.front ?? new Document(this, 0, ''), text); }

  // Selection objects. Positions count the story's text in code points, from 0, ends excluded.
  frame(story) {
    return strict({texts: this.array([story.text(0, story.chars.length)])}, 'TextFrame');
  }
  range(story, from, to) { return story.text(story.at(from), story.at(to)); }
  insertionPoint(story, at) {
    return strict({texts: this.array([story.text(story.at(at), story.at(at))])}, 'InsertionPoint');
  }
  rectangle() { return strict({}, 'Rectangle'); }  // a page item without text: it has no texts

  // Selects `objects` in the front document; with no document open there is no selection.
  select(...objects) {
    if (this.front !== null) this.front.selected = objects;
  }

  array(items) { return this.makeArray(items); }

  // Called before a character of `doc` is written: makes the undo step the write belongs to.
  willWrite(doc) {
    this.writes++;
    const call = this.inDoScript;
    if (call === null) {
      this.writesOutside++;
      this.undoSteps++;  // outside doScript each change is its own step
      doc.push('Script', doc.snapshot());
    } else if (call.undoMode === UndoModes.ENTIRE_SCRIPT ||
               call.undoMode === UndoModes.FAST_ENTIRE_SCRIPT) {
      if (!call.before.has(doc)) call.before.set(doc, doc.snapshot());
      call.writes++;
    } else if (call.undoMode === UndoModes.SCRIPT_REQUEST) {
      this.undoSteps++;
      call.writes++;
      doc.push('Script', doc.snapshot());
    } else {
      call.writes++;  // AUTO_UNDO: part of the step before, which undo then takes back whole
    }
  }

  // The user changes the document in the host: `change(story)` runs as one step named `name`.
  userEdit(story, name, change) {
    const before = story.doc.snapshot();
    change(story);
    story.doc.push(name, before);
  }

  get app() {
    const host = this;
    return strict({
      get documents() {
        const documents = {length: host.docs.length};
        host.docs.forEach((doc, k) => { documents[k] = doc.object; });
        return strict(documents, 'Documents');
      },
      get activeDocument() {
        if (host.front === null) throw new Error('stand-in: no document is open');
        return host.front.object;
      },
      get selection() { return host.array(host.front === null ? [] : host.front.selected); },
      doScript(script, language, withArguments, undoMode, undoName) {
        if (typeof script !== 'function') throw new Error('stand-in: doScript runs functions only');
        if (host.inDoScript !== null) throw new Error('stand-in: nested doScript is not modelled');
        const call = {language, undoMode, undoName, writes: 0, before: new Map()};
        host.doScriptCalls.push(call);
        host.inDoScript = call;
        try {
          return script.apply(null, withArguments === undefined ? [] : withArguments);
        } finally {
          host.inDoScript = null;
          for (const [doc, before] of call.before) {
            host.undoSteps++;
            doc.push(undoName === undefined ? 'Script' : String(undoName), before);
          }
        }
      },
    }, 'Application');
  }
}

// An open document: its stories, its selection and its undo history.
class Document {
  constructor(host, id, name) {
    this.host = host;
    this.id = id;
    this.name = name;
    this.stories = [];
    this.selected = [];
    this.steps = [];  // {name, before}, the newest last
    this.undoCalls = 0;
    this.undoRefusal = null;  // when set, undo() throws with this message, undoing nothing
    const doc = this;
    this.object = strict({
      get id() { return doc.id; },
      get name() { return doc.name; },
      get undoName() { return doc.steps.length === 0 ? '' : doc.steps[doc.steps.length - 1].name; },
      undo() {
        if (doc.steps.length === 0) throw new Error('stand-in: nothing to undo');
        doc.undoCalls++;
        if (doc.undoRefusal !== null) throw new Error(doc.undoRefusal);
        doc.restore(doc.steps.pop().before);
      },
    }, 'Document');
  }

  // The names of the undo steps, the oldest first.
  history() { return this.steps.map((step) => step.name); }

  push(name, before) { this.steps.push({name, before}); }

  // What every character of every story holds now; restore puts it back.
  snapshot() {
    return this.stories.map(
        (story) => story.chars.map((c) => ({contents: c.contents, state: c.state})));
  }
  restore(snapshot) {
    this.stories.forEach((story, k) => {
      snapshot[k].forEach((saved, j) => {
        story.chars[j].contents = saved.contents;
        story.chars[j].state = saved.state;
      });
    });
  }
}

class Story {
  constructor(host, doc, text) {
    this.host = host;
    this.doc = doc;
    doc.stories.push(this);
    this.chars = split(text, host.unit).map((contents) => ({
      contents,
      state: {rubyFlag: false, rubyString: '', rubyType: RubyTypes.GROUP_RUBY},
    }));
    // Where each code point of the text begins among the host's characters, and the end.
    this.starts = [0];
    for (const point of Array.from(text)) {
      this.starts.push(this.starts[this.starts.length - 1] + split(point, host.unit).length);
    }
    this.special = false;
  }

  at(point) { return this.starts[point]; }

  // The story is one special character: its contents reads as an enumerator, not a string.
  specialCharacter() {
    this.chars = this.chars.slice(0, 1);
    this.starts = this.starts.slice(0, 2);
    this.special = true;
    return this;
  }

  // Old ruby, there before the script runs: code points [from, to).
  withRuby(from, to, reading, kind) {
    for (const c of this.chars.slice(this.at(from), this.at(to))) {
      c.state = {rubyFlag: true, rubyString: reading,
                 rubyType: kind === 'm' ? RubyTypes.PER_CHARACTER_RUBY : RubyTypes.GROUP_RUBY};
    }
    return this;
  }

  // The text of host characters [from, to): a frame's text, a run of it, an insertion point.
  text(from, to) {
    const story = this;
    if (!(from >= 0 && from <= to && to <= story.chars.length)) {
      throw new Error(`stand-in: no text ${from}-${to} in a story of ${story.chars.length}`);
    }
    const text = strict({
      get isValid() { return true; },
      get texts() { return story.host.array([text]); },
      get contents() {
        if (story.special) return kSpecialCharacter;
        return story.chars.slice(from, to).map((c) => c.contents).join('');
      },
      get characters() { return characters(story, story.chars.slice(from, to)); },
    }, 'Text');
    return text;
  }

  // The story with its ruby: a run of characters sharing one ruby is written {base|reading}
  // for group ruby and <base|reading> for per-character ruby.
  render() {
    let out = '';
    let k = 0;
    while (k < this.chars.length) {
      const ruby = this.chars[k].state;
      if (!ruby.rubyFlag) {
        out += this.chars[k++].contents;
        continue;
      }
      let base = '';
      while (k < this.chars.length && this.chars[k].state.rubyFlag &&
             this.chars[k].state.rubyString === ruby.rubyString &&
             this.chars[k].state.rubyType === ruby.rubyType) {
        base += this.chars[k++].contents;
      }
      out += ruby.rubyType === RubyTypes.GROUP_RUBY ? `{${base}|${ruby.rubyString}}`
                                                     : `<${base}|${ruby.rubyString}>`;
    }
    return out;
  }
}

// The characters of a text: length, [index] and itemByRange, indices from 0 within the text.
function characters(story, chars) {
  const collection = {length: chars.length};
  chars.forEach((c, k) => { collection[k] = range(story, [c]); });
  collection.itemByRange = (from, to) => {
    if (!(Number.isInteger(from) && Number.isInteger(to) && from >= 0 && from <= to &&
          to < chars.length)) {
      throw new Error(`stand-in: itemByRange(${from}, ${to}) over ${chars.length} characters`);
    }
    return range(story, chars.slice(from, to + 1));
  };
  return strict(collection, 'Characters');
}

// One character or a run of them, through which the scripts read and write ruby. Reading
// answers the first character's value: the scripts read single characters only.
function range(story, chars) {
  const object = {get contents() { return chars.map((c) => c.contents).join(''); }};
  for (const name of ['rubyFlag', 'rubyString', 'rubyType']) {
    Object.defineProperty(object, name, {
      enumerable: true,
      get() { return chars[0].state[name]; },
      set(value) {
        for (const c of chars) {
          story.host.willWrite(story.doc);
          c.state = {...c.state, [name]: value};
        }
      },
    });
  }
  return strict(object, chars.length === 1 ? 'Character' : 'Text');
}

module.exports = {StandInHost, RubyTypes, ScriptLanguage, UndoModes};
