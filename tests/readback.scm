;;; Reads anyform's lines back as Scheme data and checks each against the
;;; bytes it was made from.
;;;
;;;   guile --no-auto-compile -s readback.scm LINES EXPECTED
;;;
;;; EXPECTED holds each argument's bytes in hex, one argument a line.

(use-modules (ice-9 rdelim))

(define (signed-bytes hex)
  (let loop ((i (- (string-length hex) 2)) (bytes '()))
    (if (< i 0)
        bytes
        (let ((u (string->number (substring hex i (+ i 2)) 16)))
          (loop (- i 2) (cons (if (> u 127) (- u 256) u) bytes))))))

;; Guile reads :any as a symbol, or as a keyword when its reader is set so.
(define (keyword-named? x name)
  (or (eq? x (string->symbol (string-append ":" name)))
      (and (keyword? x) (eq? (keyword->symbol x) (string->symbol name)))))

(define (any-form? form bytes)
  (and (list? form)
       (= (length form) 5)
       (keyword-named? (list-ref form 0) "any")
       (keyword-named? (list-ref form 1) "size")
       (eqv? (list-ref form 2) (length bytes))
       (keyword-named? (list-ref form 3) "bytes")
       (vector? (list-ref form 4))
       (equal? (vector->list (list-ref form 4)) bytes)))

;; The line holds the form and nothing after it.
(define (reads-back? line hex)
  (catch #t
    (lambda ()
      (let* ((port (open-input-string line))
             (form (read port)))
        (and (eof-object? (read port)) (any-form? form (signed-bytes hex)))))
    (lambda _ #f)))

(let* ((args (cdr (command-line)))
       (lines (open-input-file (car args)))
       (expected (open-input-file (cadr args))))
  (let loop ((count 0) (failures 0))
    (let ((line (read-line lines)) (hex (read-line expected)))
      (cond
       ((and (eof-object? line) (eof-object? hex))
        (format #t "guile: ~a lines checked, ~a did not read back~%" count failures)
        (exit (if (zero? failures) 0 1)))
       ((and (string? line) (string? hex) (reads-back? line hex))
        (loop (+ count 1) failures))
       (else
        (format (current-error-port) "guile: line ~a does not read back: ~a~%" (+ count 1) line)
        (loop (+ count 1) (+ failures 1)))))))
