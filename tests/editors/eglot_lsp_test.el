;;; -*- lexical-binding: t -*-
;;; Emacs' eglot against brevita-check --lsp, in batch: open a Markdown file, wait for the ra-nuki diagnostic at its
;;; column (characters, as Emacs counts them, from the server's UTF-16 column), take its quick fix, and see the
;;; diagnostic go.  Run: emacs --batch -l this (see lsp_editors_test.py).
(require 'eglot)
(require 'cl-lib)

(defvar brevita-bin (getenv "BREVITA_CHECK"))
(defvar brevita-doc (getenv "BREVITA_DOC"))

(defun brevita-fail (format-string &rest args)
  (message "eglot: %s" (apply #'format format-string args))
  (when (getenv "BREVITA_EVENTS") (with-current-buffer (jsonrpc-events-buffer (eglot-current-server)) (message "%s" (buffer-string))))
  (kill-emacs 1))

(defun brevita-wait (predicate what)
  "Polls PREDICATE (handling the server's output meanwhile) for 15 seconds; its value, or fail naming WHAT."
  (let ((deadline (+ (float-time) 15)) value)
    (while (and (not (setq value (funcall predicate))) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (or value (brevita-fail "timed out waiting for %s" what))))

(defun brevita-ranuki ()
  (cl-find-if (lambda (d)
                (let ((lsp (cdr (assoc 'eglot-lsp-diag (flymake-diagnostic-data d)))))
                  (equal (plist-get lsp :code) "ra-nuki")))
              (flymake-diagnostics)))

(let ((dir (file-name-directory brevita-doc)))
  (add-hook 'project-find-functions (lambda (_) (cons 'transient dir))))
(setq eglot-sync-connect t)
(find-file brevita-doc)
(text-mode)
(eglot '(text-mode) (project-current) 'eglot-lsp-server (list brevita-bin "--lsp") "markdown")
(flymake-start)

(let* ((d (brevita-wait #'brevita-ranuki "the ra-nuki diagnostic"))
       (beg (flymake-diagnostic-beg d))
       (end (flymake-diagnostic-end d))
       (expected (save-excursion (goto-char (point-min)) (search-forward "起きれる") (match-beginning 0))))
  (unless (= beg expected)
    (brevita-fail "ra-nuki at %d, expected %d (line: %s)" beg expected
                  (save-excursion (goto-char beg) (thing-at-point 'line t))))
  (unless (= end (+ expected 4))
    (brevita-fail "ra-nuki ends at %d" end))
  (let ((fix (cl-find-if (lambda (a) (string-match-p "起きられる" (plist-get a :title)))
                         (eglot-code-actions beg end "quickfix"))))
    (unless fix (brevita-fail "no quick fix"))
    (eglot--apply-workspace-edit (plist-get fix :edit)))
  (unless (save-excursion (goto-char (point-min)) (search-forward "朝早く起きられる。" nil t))
    (brevita-fail "the fix did not land: %s" (buffer-string)))
  ;; An idle timer sends the change in an editing session; batch Emacs is never idle, so send it here.
  (eglot--signal-textDocument/didChange)
  (flymake-start)
  (brevita-wait (lambda () (not (brevita-ranuki))) "the diagnostic to go after the fix"))
(eglot-shutdown (eglot-current-server))
(kill-emacs 0)
