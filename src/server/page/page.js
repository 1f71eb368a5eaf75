// The page's own script, an enhancement only: the form works without it. With it the form is
// sent in the background, with progress, a document comes back as a download without leaving
// the page, the result can be copied, Ctrl+Enter runs, and the help of the control under the
// pointer or in focus is shown below the form, as the window's help line does.
(function () {
  'use strict';

  const form = document.getElementById('ruby-form');
  if (!form || !window.XMLHttpRequest || !window.DOMParser || !window.FormData) return;
  const button = document.getElementById('ruby');
  const status = document.getElementById('status');
  const helpLine = document.getElementById('help-line');
  const fileField = document.getElementById('file');
  const grade = document.getElementById('grade');
  const gradeHelp = document.getElementById('grade-help');
  const maxUpload = Number(form.dataset.maxUpload || 0);

  function setStatus(text, busy) {
    status.textContent = text;
    status.classList.toggle('busy', Boolean(busy));
    form.setAttribute('aria-busy', busy ? 'true' : 'false');
    button.disabled = Boolean(busy);
  }

  function showMessage(text, detail) {
    const box = document.getElementById('message');
    box.textContent = '';
    if (!text) return;
    const message = document.createElement('div');
    message.className = 'message';
    message.setAttribute('role', 'alert');
    const p = document.createElement('p');
    p.textContent = text;
    message.appendChild(p);
    if (detail) {
      const more = document.createElement('p');
      more.className = 'detail';
      more.textContent = detail;
      message.appendChild(more);
    }
    box.appendChild(message);
  }

  // The message and the result of a page the server answered with, in place of this page's.
  function takeFrom(page) {
    const doc = new DOMParser().parseFromString(page, 'text/html');
    const message = doc.querySelector('#message .message');
    if (message) {
      const detail = message.querySelector('.detail');
      showMessage(message.querySelector('p').textContent, detail ? detail.textContent : '');
    } else {
      showMessage('');
    }
    const result = doc.getElementById('result');
    const here = document.getElementById('result');
    if (result && here && !result.hidden) {
      const vertical = document.getElementById('vertical').checked;
      const taken = document.importNode(result, true);
      here.replaceWith(taken);
      document.getElementById('vertical').checked = vertical;
      enableCopy();
    }
    return Boolean(message);
  }

  // The file name a download came with: filename* (RFC 5987) where there is one.
  function downloadName(disposition, fallback) {
    const extended = /filename\*\s*=\s*UTF-8''([^;]+)/i.exec(disposition || '');
    if (extended) {
      try {
        return decodeURIComponent(extended[1].trim());
      } catch (e) {
        // a broken name: the plain one below
      }
    }
    const plain = /filename\s*=\s*"([^"]*)"/i.exec(disposition || '');
    return plain ? plain[1] : fallback;
  }

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  function send() {
    const file = fileField && fileField.files && fileField.files[0];
    if (file && maxUpload > 0 && file.size > maxUpload) {
      showMessage(form.dataset.tooLarge || '');
      setStatus('', false);
      return;
    }
    const data = new FormData(form);
    const request = new XMLHttpRequest();
    request.open('POST', form.getAttribute('action'));
    request.responseType = 'blob';
    setStatus(file ? '送信しています…' : 'ルビをふっています…', true);
    request.upload.addEventListener('progress', function (event) {
      if (!file || !event.lengthComputable) return;
      const percent = Math.floor((event.loaded * 100) / event.total);
      setStatus(percent < 100 ? '送信しています… ' + percent + '%' : 'ルビをふっています…', true);
    });
    request.addEventListener('load', function () {
      const disposition = request.getResponseHeader('Content-Disposition') || '';
      if (request.status === 200 && /^attachment/i.test(disposition)) {
        const name = downloadName(disposition, file ? file.name : 'document');
        download(request.response, name);
        showMessage('');
        const skipped = Number(request.getResponseHeader('X-Ruby-Skipped') || 0);
        setStatus('「' + name + '」にルビをふりました。ダウンロードを確かめてください。' +
                  (skipped > 0 ? '（' + skipped + 'か所は文書のつくりのためルビをふれませんでした）' : ''),
                  false);
        return;
      }
      request.response.text().then(function (page) {
        const refused = takeFrom(page);
        setStatus(refused || request.status !== 200 ? '' : 'ルビをふりました。', false);
        if (!refused && request.status === 200) {
          const result = document.getElementById('result');
          if (result) result.scrollIntoView({ block: 'nearest' });
        }
      });
    });
    request.addEventListener('error', function () {
      showMessage('サーバーに接続できませんでした。', 'しばらくしてから、もう一度お試しください。');
      setStatus('', false);
    });
    request.send(data);
  }

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    if (!button.disabled) send();
  });

  // Ctrl+Enter (Command+Enter on a Mac) anywhere in the form runs it.
  form.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      if (!button.disabled) send();
    }
  });

  grade.addEventListener('change', function () {
    const option = grade.options[grade.selectedIndex];
    gradeHelp.textContent = option.title;
    helpLine.textContent = option.title;
  });

  // The help line: the help of the control under the pointer, or of the one in focus.
  function showHelp(event) {
    const control = event.target.closest ? event.target.closest('[data-help]') : null;
    if (!control) return;
    helpLine.textContent =
      control === grade ? grade.options[grade.selectedIndex].title : control.dataset.help;
  }
  form.addEventListener('mouseover', showHelp);
  form.addEventListener('focusin', showHelp);

  function copyText(text, html) {
    if (navigator.clipboard && window.isSecureContext) {
      if (html && window.ClipboardItem && navigator.clipboard.write) {
        return navigator.clipboard.write([new ClipboardItem({
          'text/html': new Blob([html], { type: 'text/html' }),
          'text/plain': new Blob([text], { type: 'text/plain' }),
        })]);
      }
      return navigator.clipboard.writeText(text);
    }
    // Over plain http on another host there is no clipboard API: a selection copied instead.
    return new Promise(function (resolve, reject) {
      const area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.className = 'visually-hidden';
      document.body.appendChild(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      if (done) resolve(); else reject(new Error('copy'));
    });
  }

  function enableCopy() {
    const pairs = [['copy-aozora', 'aozora', false], ['copy-html', 'html', true]];
    pairs.forEach(function (pair) {
      const copy = document.getElementById(pair[0]);
      const source = document.getElementById(pair[1]);
      if (!copy || !source) return;
      copy.hidden = false;
      copy.addEventListener('click', function () {
        const text = source.value.replace(/^\n/, '');
        copyText(text, pair[2] ? text : null).then(function () {
          setStatus(copy.textContent + 'しました。', false);
        }, function () {
          setStatus('コピーできませんでした。下の欄から選んでコピーしてください。', false);
        });
      });
    });
  }

  enableCopy();
})();
