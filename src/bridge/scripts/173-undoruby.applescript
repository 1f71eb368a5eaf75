-- Undoes the undo steps of the last ruby command, and only those, in the front document.
-- Arguments: the steps' name (the undo step name script 172 was given), how many steps the
-- command made, and the id of the document it made them in. Before each undo the name of the
-- step on top is checked against the steps' name: the first step of another name (the user's,
-- or an earlier command's) stops it. Nothing is undone in any other document, nor in that one
-- unless it is in front. Answers one line of tab-separated fields:
--   "done<tab><n>"                  the n steps asked for undone
--   "stopped<tab><n><tab><name>"    n steps undone, then a step named <name> on top ("" none)
--   "failed<tab><n><tab><why>"      n steps undone, then the host refused the next undo
--   "no-document<tab>0"             no document is open
--   "not-front<tab>0<tab><name>"    the document is open, but the one named <name> is in front
--   "closed<tab>0"                  the document is not open
on run argv
	set js to "
var handOver = arguments;
function undoRuby() {
  var tab = String.fromCharCode(9);
  if (handOver.length < 3 || String(handOver[0]) === '') throw new Error('no undo step name');
  var name = String(handOver[0]);
  var count = String(handOver[1]);
  if (!/^(0|[1-9][0-9]{0,8})$/.test(count)) throw new Error('the step count is ' + count);
  var id = String(handOver[2]);
  if (!/^[0-9]+$/.test(id)) throw new Error('the document id is ' + id);
  if (app.documents.length === 0) return 'no-document' + tab + '0';
  var front = app.activeDocument;
  if (String(front.id) !== id) {
    for (var d = 0; d < app.documents.length; d++) {
      if (String(app.documents[d].id) === id) {
        return 'not-front' + tab + '0' + tab + String(front.name);
      }
    }
    return 'closed' + tab + '0';
  }
  var undone = 0;
  while (undone < Number(count) && String(front.undoName) === name) {
    try {
      front.undo();
    } catch (error) {
      return 'failed' + tab + undone + tab + String(error && error.message);
    }
    undone++;
  }
  if (undone === Number(count)) return 'done' + tab + undone;
  return 'stopped' + tab + undone + tab + String(front.undoName);
}
undoRuby();
"
	tell application id "com.adobe.InDesign"
		set answer to do script js language javascript with arguments argv
	end tell
	return answer as text
end run
