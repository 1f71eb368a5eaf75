-- Answers the text of one selection item; argument 1 is the item number, from 1. The tool
-- counts the characters of this text as Unicode code points, and script 172 takes positions
-- in that count, whichever way the host counts a character outside the BMP.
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
var items = selectionItems();
var number = String(arguments[0]);
if (!/^[1-9][0-9]*$/.test(number) || Number(number) > items.length) {
  throw new Error('no selection item ' + number + ' (' + items.length + ' items)');
}
String(items[Number(number) - 1].contents);
"
	tell application id "com.adobe.InDesign"
		set answer to do script js language javascript with arguments argv
	end tell
	return answer as text
end run
