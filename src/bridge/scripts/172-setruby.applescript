-- Sets ruby on one selection item. Arguments: item number, start list, end list, reading
-- list, kind list ("m" per-character ruby, "g" group ruby), overwrite flag, undo step name,
-- document id. Every list item is followed by ","; positions count the characters of the item's
-- text (script 170) as Unicode code points, from 1, ends inclusive. The whole hand-over is
-- checked before anything changes: a bad one is refused with an error and the item stays as it
-- was. A ruby with an empty reading sets nothing. With the flag "1" a new ruby replaces every
-- old ruby it shares a character with, whole; with "0" a new ruby that meets old ruby is left
-- out. All the changes are one undo step of the given name, in the front document; with a
-- document id (not ""), the hand-over is refused when the front document has another. Answers
-- "<steps><tab><document id><tab><document name>": steps is "1" when the changes made the undo
-- step, "0" when there was nothing to change (and no step was made).
on run argv
	set js to "
function selectionItems() {
  var found = [];
  if (app.documents.length === 0) return found;
  var selection = app.selection;
  for (var i = 0; i < selection.length; i++) {
    try {
      var text = selection[i].texts[0];
      if (text.isValid && text.characters.length > 0 && typeof text.contents === 'string') {
        found.push(text);
      }
    } catch (ignored) {}
  }
  return found;
}
function listItems(list, name) {
  var text = String(list);
  if (text === '') return [];
  if (text.charAt(text.length - 1) !== ',') {
    throw new Error('the ' + name + ' list does not end with a comma');
  }
  var parts = text.split(',');
  parts.pop();
  return parts;
}
function position(text, name) {
  if (!/^[1-9][0-9]{0,8}$/.test(text)) {
    throw new Error('the ' + name + ' list holds ' + text + ', which is not a position');
  }
  return Number(text);
}
function hostStarts(target) {
  var text = String(target.contents);
  var count = target.characters.length;
  var units = [];
  var points = [];
  for (var i = 0; i < text.length; i++) {
    units.push(i);
    points.push(points.length);
    var c = text.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length) {
      var d = text.charCodeAt(i + 1);
      if (d >= 0xDC00 && d <= 0xDFFF) i++;
    }
  }
  units.push(text.length);
  points.push(points.length);
  if (count === text.length) return units;
  if (count === points.length - 1) return points;
  throw new Error('the host counts ' + count + ' characters in a text of ' +
                  (points.length - 1) + ' characters');
}
function sameRuby(a, b) {
  return b.rubyFlag === true && a.rubyString === b.rubyString && a.rubyType === b.rubyType;
}
function oldRubyAround(characters, from, to) {
  var count = characters.length;
  if (characters[from].rubyFlag === true) {
    while (from > 0 && sameRuby(characters[from], characters[from - 1])) from--;
  }
  if (characters[to].rubyFlag === true) {
    while (to + 1 < count && sameRuby(characters[to], characters[to + 1])) to++;
  }
  return {from: from, to: to};
}
var handOver = arguments;
function plan() {
  var items = selectionItems();
  var number = String(handOver[0]);
  if (!/^[1-9][0-9]*$/.test(number) || Number(number) > items.length) {
    throw new Error('no selection item ' + number + ' (' + items.length + ' items)');
  }
  var target = items[Number(number) - 1];
  var starts = listItems(handOver[1], 'start');
  var ends = listItems(handOver[2], 'end');
  var readings = listItems(handOver[3], 'reading');
  var kinds = listItems(handOver[4], 'kind');
  if (ends.length !== starts.length || readings.length !== starts.length ||
      kinds.length !== starts.length) {
    throw new Error('the ruby lists have different lengths (' + starts.length + ', ' +
                    ends.length + ', ' + readings.length + ', ' + kinds.length + ')');
  }
  var flag = String(handOver[5]);
  if (flag !== '1' && flag !== '0') throw new Error('the overwrite flag is ' + flag);
  var overwrite = flag === '1';
  if (handOver.length < 8 || String(handOver[6]) === '') throw new Error('no undo step name');
  var front = app.activeDocument;
  var expected = String(handOver[7]);
  if (expected !== '' && String(front.id) !== expected) {
    throw new Error('the front document is not the one this command set ruby in');
  }

  var at = hostStarts(target);
  var length = at.length - 1;
  var rubies = [];
  for (var k = 0; k < starts.length; k++) {
    var first = position(starts[k], 'start');
    var last = position(ends[k], 'end');
    if (first > last || last > length) {
      throw new Error('the ruby over ' + first + '-' + last + ' is outside item ' + number +
                      ' (' + length + ' characters)');
    }
    if (kinds[k] !== 'm' && kinds[k] !== 'g') {
      throw new Error('the kind ' + kinds[k] + ' is neither m nor g');
    }
    rubies.push({first: first, from: at[first - 1], to: at[last] - 1, reading: readings[k],
                 type: kinds[k] === 'm' ? RubyTypes.PER_CHARACTER_RUBY : RubyTypes.GROUP_RUBY});
  }
  var inOrder = rubies.slice(0);
  inOrder.sort(function (a, b) { return a.from - b.from; });
  for (var n = 1; n < inOrder.length; n++) {
    if (inOrder[n].from <= inOrder[n - 1].to) {
      throw new Error('two rubies share character ' + inOrder[n].first);
    }
  }

  var characters = target.characters;
  var cleared = [];
  var chosen = [];
  for (var r = 0; r < rubies.length; r++) {
    var ruby = rubies[r];
    if (ruby.reading === '') continue;
    var taken = false;
    for (var c = ruby.from; c <= ruby.to && !taken; c++) taken = characters[c].rubyFlag === true;
    if (taken && !overwrite) continue;
    if (taken) cleared.push(oldRubyAround(characters, ruby.from, ruby.to));
    chosen.push(ruby);
  }
  return {document: front, characters: characters, cleared: cleared, chosen: chosen};
}
var planned = plan();
function setRuby() {
  var characters = planned.characters;
  for (var x = 0; x < planned.cleared.length; x++) {
    characters.itemByRange(planned.cleared[x].from, planned.cleared[x].to).rubyFlag = false;
  }
  for (var y = 0; y < planned.chosen.length; y++) {
    var range = characters.itemByRange(planned.chosen[y].from, planned.chosen[y].to);
    range.rubyType = planned.chosen[y].type;
    range.rubyString = planned.chosen[y].reading;
    range.rubyFlag = true;
  }
}
var changes = planned.cleared.length + planned.chosen.length;
if (changes > 0) {
  app.doScript(setRuby, ScriptLanguage.JAVASCRIPT, undefined, UndoModes.ENTIRE_SCRIPT,
               String(handOver[6]));
}
var tab = String.fromCharCode(9);
(changes > 0 ? '1' : '0') + tab + String(planned.document.id) + tab + String(planned.document.name);
"
	tell application id "com.adobe.InDesign"
		set answer to do script js language javascript with arguments argv
	end tell
	return answer as text
end run
