-- Sets ruby on one selection item. Arguments: item number, start list, end list, reading
-- list, kind list ("m" per-character ruby, "g" group ruby), overwrite flag. Every list item
-- is followed by ","; positions count characters from 1, ends inclusive. With the flag "1" a
-- new ruby replaces ruby already on its characters; with "0" a range that already has ruby
-- on any of its characters is left alone. The whole hand-over is one undo step.
on run argv
	set js to "
function selectionItems() {
  var found = [];
  if (app.documents.length === 0) return found;
  var selection = app.selection;
  for (var i = 0; i < selection.length; i++) {
    try {
      var text = selection[i].texts[0];
      if (text.isValid && text.characters.length > 0) found.push(text);
    } catch (ignored) {}
  }
  return found;
}
function listItems(list) {
  var parts = String(list).split(',');
  parts.pop();
  return parts;
}
var handOver = arguments;
function setRuby() {
  var items = selectionItems();
  var index = Number(handOver[0]) - 1;
  if (!(index >= 0 && index < items.length)) throw new Error('no selection item ' + handOver[0]);
  var target = items[index];
  var starts = listItems(handOver[1]);
  var ends = listItems(handOver[2]);
  var readings = listItems(handOver[3]);
  var kinds = listItems(handOver[4]);
  var overwrite = String(handOver[5]) === '1';
  if (ends.length !== starts.length || readings.length !== starts.length ||
      kinds.length !== starts.length) {
    throw new Error('ruby lists of different lengths');
  }
  var count = target.characters.length;
  for (var k = 0; k < starts.length; k++) {
    var from = Number(starts[k]) - 1;
    var to = Number(ends[k]) - 1;
    if (!(from >= 0 && from <= to && to < count)) throw new Error('ruby outside the item');
    if (!overwrite) {
      var taken = false;
      for (var c = from; c <= to && !taken; c++) taken = target.characters[c].rubyFlag === true;
      if (taken) continue;
    }
    var range = target.characters.itemByRange(from, to);
    range.rubyFlag = false;
    range.rubyType = kinds[k] === 'm' ? RubyTypes.PER_CHARACTER_RUBY : RubyTypes.GROUP_RUBY;
    range.rubyString = readings[k];
    range.rubyFlag = true;
  }
}
app.doScript(setRuby, ScriptLanguage.JAVASCRIPT, undefined, UndoModes.ENTIRE_SCRIPT, 'Ruby');
'';
"
	tell application id "com.adobe.InDesign"
		do script js language javascript with arguments argv
	end tell
	return ""
end run
